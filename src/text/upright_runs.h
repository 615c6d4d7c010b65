#pragma once
// The columns of vertical text split into runs of upright characters (East Asian scripts under
// text-orientation mixed, everything under upright) and sideways runs set as turned text.

#include <string>
#include <string_view>
#include <vector>

#include "style/computed_types.h"

namespace qm::text {

struct OrientationRun {
    bool upright = false;
    std::string text;
    friend bool operator==(const OrientationRun&, const OrientationRun&) = default;
};

// Whether c stands upright in a column under text-orientation mixed.
[[nodiscard]] bool upright_in_mixed_orientation(char32_t c);
// The runs in text order; joined, their texts give the text back.
[[nodiscard]] std::vector<OrientationRun> split_upright_runs(style::TextOrientation orientation,
                                                             style::WritingMode writing_mode, std::string_view text);

}  // namespace qm::text
