#pragma once
// What simple text measurement and the PDF font description need of a face. FontMetrics holds
// the face-wide values of 'head', 'hhea', 'OS/2' and 'post', read at registration; the width
// table of U+0020..U+00FF (cmap, hmtx and kern) is read when the face is first measured. Most
// values are in thousandths of an em ("scaled").

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

constexpr std::size_t kMetricsTableSize = 224;  // code points U+0020..U+00FF

struct GlyphPair {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    friend bool operator==(const GlyphPair&, const GlyphPair&) = default;
};

// The kerned pairs of a width table in one flat open-addressed table: every pair of characters
// measured asks here, and a map node per pair cost more to build than it saved in lookups.
class GlyphPairKerning {
public:
    struct Entry {
        GlyphPair pair;
        std::int16_t value = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    GlyphPairKerning() = default;
    // Each pair at most once, none of value zero, none whose left glyph is 0.
    explicit GlyphPairKerning(std::span<const Entry> entries);
    // The pair's value; nothing for a pair that is not kerned.
    [[nodiscard]] std::optional<std::int16_t> find(GlyphPair pair) const {
        if (keys_.empty() || pair.left == 0) return std::nullopt;
        const std::uint32_t key = key_of(pair);
        for (std::size_t slot = slot_of(key);; slot = (slot + 1) & (keys_.size() - 1)) {
            if (keys_[slot] == key) return values_[slot];
            if (keys_[slot] == kFreeSlot) return std::nullopt;
        }
    }
    [[nodiscard]] bool empty() const { return keys_.empty(); }
    // The pairs sorted by (left, right).
    [[nodiscard]] std::vector<Entry> sorted_entries() const;
    friend bool operator==(const GlyphPairKerning&, const GlyphPairKerning&) = default;

private:
    // Free slots hold the key of (0, 0): the width table kerns no pair of glyph 0.
    static constexpr std::uint32_t kFreeSlot = 0;
    static std::uint32_t key_of(GlyphPair pair) { return (std::uint32_t{pair.left} << 16) | pair.right; }
    [[nodiscard]] std::size_t slot_of(std::uint32_t key) const { return (key * 2654435769u) >> hash_shift_; }

    std::vector<std::uint32_t> keys_;  // a power of two long, at most half taken
    std::vector<std::int16_t> values_;
    unsigned hash_shift_ = 0;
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
    GlyphPairKerning kerning;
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
