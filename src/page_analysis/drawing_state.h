#pragma once
// The state that readers of recorded pages follow while they walk a command list: the current
// transform (in top-down page coordinates) and the font in force, with the saved states of
// SaveState and RestoreState. Geometry is single precision.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/page_matrix.h"
#include "fonts/registry.h"

namespace qm::page_analysis {

struct PagePoint {
    float x = 0.0f, y = 0.0f;
};

[[nodiscard]] PagePoint map_point(const canvas::AffineMatrix& m, float x, float y);

// The width of a text in points, measured as fonts::measure_text_width does (no registry: every
// font unregistered).
[[nodiscard]] float text_width_points(const fonts::FontRegistry* fonts, std::string_view font_name,
                                      canvas::Pt font_size, std::string_view text);

class DrawingState {
public:
    // What a RestoreState with nothing saved does.
    enum class UnbalancedRestore { Ignore, Reset };

    DrawingState(canvas::Pt page_height, UnbalancedRestore unbalanced)
        : page_height_(page_height), unbalanced_(unbalanced) {}

    // Follows state, transform and font commands; false for every other command.
    bool follow(const canvas::CanvasCommand& command);

    [[nodiscard]] PagePoint map(float x, float y) const { return map_point(transform_, x, y); }
    // The corners of the box of a DrawString or DrawStringTransformed `width` points wide and one
    // font size tall (no descent), mapped to the page. A transformed string's position and axes
    // are given with y pointing up from the page's bottom edge.
    [[nodiscard]] std::array<PagePoint, 4> string_corners(const canvas::CanvasCommand& text_command,
                                                          float width) const;
    [[nodiscard]] const std::string& font_name() const { return font_name_; }
    [[nodiscard]] canvas::Pt font_size() const { return font_size_; }
    [[nodiscard]] canvas::Pt page_height() const { return page_height_; }

private:
    struct Saved {
        std::string font_name;
        canvas::Pt font_size;
        canvas::AffineMatrix transform;
    };

    canvas::Pt page_height_;
    UnbalancedRestore unbalanced_;
    canvas::AffineMatrix transform_;
    std::string font_name_ = "Helvetica";
    canvas::Pt font_size_ = canvas::pt_from_milli(12000);
    std::vector<Saved> saved_;
};

}  // namespace qm::page_analysis
