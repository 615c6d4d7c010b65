#pragma once
// Glyph questions asked by family name: coverage, glyph ids, advances, outlines and character
// bounds. Every query resolves the name in the registry and parses the face's table directory
// afresh; outlines and bounds run on the face's parsed outline tables (FaceOutlineCache).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fonts/outline.h"
#include "fonts/registry.h"

namespace qm::fonts {

struct GlyphOutlineWithMetrics {
    std::vector<GlyphOutlineSegment> segments;
    std::uint16_t units_per_em = 1000;
    std::uint16_t advance = 0;
};

struct CharGlyphBounds {
    std::int16_t x_min = 0;
    std::int16_t x_max = 0;
    std::int16_t y_max = 0;
    std::uint16_t units_per_em = 1000;
};

struct GlyphAdvance {
    std::uint16_t advance = 0;
    std::uint16_t units_per_em = 1000;
    friend bool operator==(const GlyphAdvance&, const GlyphAdvance&) = default;
};

// Whether a registered face maps the character, through the face's cmap index.
[[nodiscard]] bool face_entry_covers_char(const FontFaceEntry& face, std::uint32_t code_point);
[[nodiscard]] bool font_covers_char(const FontRegistry& registry, std::string_view family, std::uint32_t code_point);
[[nodiscard]] std::uint16_t font_glyph_id_for_char(const FontRegistry& registry, std::string_view family,
                                                   std::uint32_t code_point);
[[nodiscard]] std::optional<GlyphAdvance> font_glyph_advance(const FontRegistry& registry, std::string_view family,
                                                             std::uint16_t glyph_id);
[[nodiscard]] std::optional<GlyphOutlineWithMetrics> font_glyph_outline(const FontRegistry& registry,
                                                                        std::string_view family,
                                                                        std::uint16_t glyph_id);
[[nodiscard]] std::optional<CharGlyphBounds> font_char_outline(const FontRegistry& registry, std::string_view family,
                                                               std::uint32_t code_point);

// Standard PDF font names taken to cover WinAnsi when they are not registered.
[[nodiscard]] bool is_winansi_standard_font_name(std::string_view normalized_key);
[[nodiscard]] bool winansi_covers_char(std::uint32_t code_point);

}  // namespace qm::fonts
