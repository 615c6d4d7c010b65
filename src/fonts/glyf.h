#pragma once
// TrueType glyph outlines ('glyf' and 'loca'): one glyph as contours of points in font units,
// composite glyphs resolved by recursion with a depth limit and a cycle check.

#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

struct GlyphContourPoint {
    float x = 0;
    float y = 0;
    bool on_curve = false;
    friend bool operator==(const GlyphContourPoint&, const GlyphContourPoint&) = default;
};

using GlyphContour = std::vector<GlyphContourPoint>;
using GlyphContours = std::vector<GlyphContour>;

// Composite glyph component flags (OpenType 'glyf' table), read by the outlines and the subsetter.
constexpr std::uint16_t kArgWords = 0x0001;
constexpr std::uint16_t kArgsXY = 0x0002;
constexpr std::uint16_t kRoundXY = 0x0004;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kXYScale = 0x0040;
constexpr std::uint16_t kTwoByTwo = 0x0080;
constexpr std::uint16_t kHaveInstructions = 0x0100;
constexpr std::uint16_t kScaledOffset = 0x0800;
constexpr std::uint16_t kUnscaledOffset = 0x1000;

constexpr std::uint32_t kMaxCompositeDepth = 32;
// Work limits of one top-level read: composites may share components, so without them a small
// font could make a read take exponential time or memory.
constexpr std::uint32_t kMaxGlyphReadsPerOutline = 4096;
constexpr std::size_t kMaxOutlinePoints = 65535;

struct GlyfReadBudget {
    std::uint32_t reads_left = kMaxGlyphReadsPerOutline;
};

// Nothing when the glyph has no readable outline; an empty list is a valid (empty) outline.
// `chain` holds the glyph ids being read (composite ancestors) and is restored on return.
[[nodiscard]] std::optional<GlyphContours> read_glyf_glyph(const SfntTableDirectory& dir, std::uint16_t glyph_id,
                                                           std::uint32_t depth, std::vector<std::uint16_t>& chain);
[[nodiscard]] std::optional<GlyphContours> read_glyf_composite(Bytes glyph, const SfntTableDirectory& dir,
                                                               std::uint32_t depth, std::vector<std::uint16_t>& chain,
                                                               GlyfReadBudget& budget);

}  // namespace qm::fonts
