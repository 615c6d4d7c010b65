#pragma once
// Font files on the host for the rasteriser: the font directories, canonical family names and
// styles, well-known families mapped to candidate file names, the search, and a plain
// unshaped glyph placement.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

constexpr std::uint32_t kFontDirectoryDepth = 4;

struct SystemFontFile {
    std::string path;
    SfntTableDirectory face_tables;  // views into font_data
    std::shared_ptr<const std::vector<std::uint8_t>> font_data;
};

struct SystemFontTraceEntry {
    std::string requested_name;
    std::string path;
    std::string file_name;
    SfntTableDirectory face_tables;
};

struct PlacedGlyph {
    float x = 0;
    float y = 0;
    float scale = 0;
    std::uint16_t glyph_id = 0;
};

struct CanonicalFamily {
    std::string family;
    std::uint8_t style = 0;  // 2 * italic + bold
    friend bool operator==(const CanonicalFamily&, const CanonicalFamily&) = default;
};

// Appends `path` when it is a directory, then (below the depth limit) its entries in sorted order.
void walk_font_directory(const std::string& path, std::uint32_t depth, std::vector<std::string>& out);
// Appends the four style lists in the order the style prefers, skipping empty names and names
// already present (ASCII case-insensitive).
void append_candidate_files(std::uint8_t style, std::vector<std::string>& out,
                            const std::vector<std::string_view>& regular, const std::vector<std::string_view>& bold,
                            const std::vector<std::string_view>& italic,
                            const std::vector<std::string_view>& bold_italic);

[[nodiscard]] std::vector<std::string> list_system_font_dirs();
[[nodiscard]] CanonicalFamily canonical_system_family(std::string_view name);
// The candidate file names for a family name, in search order.
[[nodiscard]] std::vector<std::string> system_font_candidates(std::string_view name);
[[nodiscard]] std::optional<SystemFontFile> find_system_font_file(std::string_view family);
[[nodiscard]] SystemFontTraceEntry system_font_trace_entry(std::string_view requested, const SystemFontFile& file);
[[nodiscard]] std::vector<PlacedGlyph> place_glyphs_unshaped(Bytes font_data, float size, float x, float y,
                                                             std::string_view text);

}  // namespace qm::fonts
