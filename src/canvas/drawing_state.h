#pragma once
// The state that readers of recorded pages follow while they walk a command list: the current
// transform (in top-down page coordinates) and the font in force, with the saved states of
// SaveState and RestoreState. Geometry is single precision.

#include <array>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/page_matrix.h"

namespace qm::canvas {

struct PagePoint {
    float x = 0.0f, y = 0.0f;
};

[[nodiscard]] PagePoint map_point(const AffineMatrix& m, float x, float y);

class DrawingState {
public:
    // What a RestoreState with nothing saved does.
    enum class UnbalancedRestore { Ignore, Reset };

    DrawingState(Pt page_height, UnbalancedRestore unbalanced)
        : page_height_(page_height), unbalanced_(unbalanced) {}

    // Follows state, transform and font commands; false for every other command.
    bool follow(const CanvasCommand& command);

    [[nodiscard]] PagePoint map(float x, float y) const { return map_point(transform_, x, y); }
    // The corners of the box of a DrawString or DrawStringTransformed `width` points wide and one
    // font size tall (no descent), mapped to the page. A transformed string's position and axes
    // are given with y pointing up from the page's bottom edge.
    [[nodiscard]] std::array<PagePoint, 4> string_corners(const CanvasCommand& text_command,
                                                          float width) const;
    // For MoveTo, LineTo and CurveTo (control points too): appends the mapped points to `path`
    // and answers true; false for every other command.
    bool follow_path(const CanvasCommand& command, std::vector<PagePoint>& path) const;
    [[nodiscard]] const std::string& font_name() const { return font_name_; }
    [[nodiscard]] Pt font_size() const { return font_size_; }
    [[nodiscard]] Pt page_height() const { return page_height_; }

private:
    struct Saved {
        std::string font_name;
        Pt font_size;
        AffineMatrix transform;
    };

    Pt page_height_;
    UnbalancedRestore unbalanced_;
    AffineMatrix transform_;
    std::string font_name_ = "Helvetica";
    Pt font_size_ = pt_from_milli(12000);
    std::vector<Saved> saved_;
};

}  // namespace qm::canvas
