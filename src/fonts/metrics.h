#pragma once
// What simple text measurement and the PDF font description need of a face. FontMetrics holds
// the face-wide values of 'head', 'hhea', 'OS/2' and 'post', read at registration; the width
// table of U+0020..U+00FF (cmap, hmtx and kern) is read when the face is first measured. Most
// values are in thousandths of an em ("scaled").

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "fonts/sfnt.h"

namespace qm::fonts {

constexpr std::size_t kMetricsTableSize = 224;  // code points U+0020..U+00FF

struct GlyphPair {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    friend bool operator==(const GlyphPair&, const GlyphPair&) = default;
};

struct GlyphPairHash {
    std::size_t operator()(const GlyphPair& p) const noexcept {
        return std::hash<std::uint32_t>{}((std::uint32_t{p.left} << 16) | p.right);
    }
};

struct FontMetrics {
    std::uint16_t units_per_em = 1000;
    std::int16_t ascender = 0;
    std::int16_t descender = 0;
    std::int16_t ascender_units = 0;
    std::int16_t descender_units = 0;
    std::int16_t line_gap = 0;
    std::int16_t cap_height = 0;
    std::array<std::int16_t, 4> bbox{};
    std::int16_t italic_angle = 0;
    std::uint16_t stem_v = 80;
    std::uint16_t weight_class = 400;
    struct Underline {
        std::int16_t position = 0;
        std::int16_t thickness = 0;
    };
    struct Strikeout {
        std::int16_t position = 0;
        std::int16_t size = 0;
    };
    std::optional<Underline> underline;
    std::optional<Strikeout> strikeout;
    bool is_fixed_pitch = false;
    bool is_cff = false;
};

// Glyphs, advances and kerning of the code points first_char..last_char.
struct FaceWidthTable {
    static constexpr std::uint8_t first_char = 0x20;
    static constexpr std::uint8_t last_char = 0xFF;
    std::array<std::uint16_t, kMetricsTableSize> widths{};
    std::array<std::uint16_t, kMetricsTableSize> advances{};
    std::array<std::uint16_t, kMetricsTableSize> glyph_ids{};
    std::unordered_map<GlyphPair, std::int16_t, GlyphPairHash> kerning;
    std::uint16_t default_width = 0;
    std::uint16_t default_advance = 0;
    bool has_symbol_cmap = false;
};

// Font units to thousandths of an em (f32 scale, halves away from zero, saturating).
[[nodiscard]] std::int32_t to_thousandths(std::int32_t value, std::uint16_t units_per_em);

// Reads only 'head', 'hhea', 'OS/2' and 'post', and the directory for the outline format.
[[nodiscard]] FontMetrics compute_face_metrics(const SfntTableDirectory& dir);
[[nodiscard]] FaceWidthTable compute_face_width_table(const SfntTableDirectory& dir);

}  // namespace qm::fonts
