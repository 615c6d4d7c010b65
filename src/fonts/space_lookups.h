#pragma once
// Whether a face's layout tables can act across a space: when no lookup a run of the script
// applies (nor, for a face without GPOS, a kerning pair) can match the space glyph or skip over
// it, a line shapes to the glyphs of its space-separated words laid end to end.

#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

struct FaceTables;

// The features a shaper may apply to a run of a script, by table.
struct ShapingFeatures {
    std::span<const Tag> substitution;
    std::span<const Tag> positioning;
};

// The lookups of the features and those they call are read; a subtable that cannot be read
// counts as touching the glyph.
[[nodiscard]] bool features_touch_glyph(const FaceTables& face, Tag script, const ShapingFeatures& features,
                                        std::uint16_t glyph);

// The answer for the face's space glyph per script, worked out on first use. The features must
// be the same for every call.
class SpaceIsolation {
public:
    [[nodiscard]] bool get(const FaceTables& face, Tag script, const ShapingFeatures& features) const;

private:
    mutable std::mutex lock_;
    mutable std::vector<std::pair<Tag, bool>> by_script_;
};

}  // namespace qm::fonts
