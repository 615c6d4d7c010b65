#pragma once
// The process-wide cache of system font lookups by normalised family name; found files and
// misses are both remembered for the life of the process.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/system_fonts.h"

namespace qm::fonts {

// nullopt: the key was never looked up; a value holding nullopt: looked up, nothing found.
[[nodiscard]] std::optional<std::optional<SystemFontFile>> system_face_cache_lookup(const std::string& key);
void system_face_cache_insert(const std::string& key, std::optional<SystemFontFile> file);

// The system font file of one family (its normalised key looked up first), remembered either way.
[[nodiscard]] std::optional<SystemFontFile> cached_system_font_file(std::string_view family);

// The font data of the first family of a CSS family list that resolves to a system font file.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> resolve_system_font_face(std::string_view family_list);

}  // namespace qm::fonts
