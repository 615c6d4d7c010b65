#include "text/upright_runs.h"

#include <algorithm>
#include <array>
#include <utility>

#include "fonts/font_text.h"

namespace qm::text {

bool upright_in_mixed_orientation(char32_t c) {
    static constexpr std::array<std::pair<char32_t, char32_t>, 13> kUpright{{
        {0x1100, 0x11FF}, {0x2E80, 0x318F}, {0x31A0, 0x31EF}, {0x3200, 0x4DBF}, {0x4E00, 0xA4CF},
        {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE4F}, {0xFF01, 0xFF60},
        {0xFFE0, 0xFFE6}, {0x1F000, 0x1FAFF}, {0x20000, 0x3FFFF},
    }};
    return std::any_of(kUpright.begin(), kUpright.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

std::vector<OrientationRun> split_upright_runs(style::TextOrientation orientation, style::WritingMode writing_mode,
                                               std::string_view text) {
    const bool sideways_mode =
        writing_mode == style::WritingMode::SidewaysRl || writing_mode == style::WritingMode::SidewaysLr;
    std::vector<OrientationRun> runs;
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        bool upright = false;
        if (!sideways_mode) {
            if (orientation == style::TextOrientation::Upright) upright = true;
            else if (orientation == style::TextOrientation::Mixed) upright = upright_in_mixed_orientation(c);
        }
        if (runs.empty() || runs.back().upright != upright) runs.push_back(OrientationRun{upright, {}});
        runs.back().text.append(text.substr(at, length));
    });
    return runs;
}

}  // namespace qm::text
