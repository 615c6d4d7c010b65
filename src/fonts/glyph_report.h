#pragma once
// The missing-glyph report: characters outside ASCII that no registered font can show, with
// the registered families that were tried and how often each character occurred.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_runs.h"
#include "fonts/registry.h"

namespace qm::fonts {

struct MissingGlyphEntry {
    char32_t ch = 0;
    std::vector<std::string> fonts_tried;
    std::uint32_t codepoint = 0;
    std::uint32_t count = 0;
};

using GlyphReport = std::map<std::uint32_t, MissingGlyphEntry>;

void collect_missing_glyphs(const SharedName& primary, const std::vector<SharedName>& fallbacks,
                            const FontRegistry& registry, std::string_view text, GlyphReport& report);

}  // namespace qm::fonts
