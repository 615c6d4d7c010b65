#include "page_analysis/lost_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/numeric.h"
#include "canvas/drawing_state.h"
#include "fonts/text_width.h"

namespace qm::page_analysis {
namespace {

using canvas::CanvasCommand;
using canvas::Pt;

constexpr float kAcrossTolerance = 0.5f;

struct Box {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

Box box_of(std::span<const canvas::PagePoint> points) {
    Box box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const canvas::PagePoint& p : points.subspan(1)) {
        box = {nan_min(box.x0, p.x), nan_min(box.y0, p.y), nan_max(box.x1, p.x), nan_max(box.y1, p.y)};
    }
    return box;
}

Box intersection(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Whether the run's box reaches past the area's edges by more than the tolerances.
bool reaches_past(const Box& run, const Box& area, float down) {
    return run.x0 < area.x0 - kAcrossTolerance || run.x1 > area.x1 + kAcrossTolerance || run.y0 < area.y0 - down ||
           run.y1 > area.y1 + down;
}

class LostTextWalker {
public:
    LostTextWalker(canvas::Size page, const fonts::FontRegistry* fonts)
        : state_(page.height, canvas::DrawingState::UnbalancedRestore::Ignore),
          fonts_(fonts),
          page_{0.0f, 0.0f, canvas::pt_to_f32(page.width), canvas::pt_to_f32(page.height)},
          clip_(page_) {}

    void visit(const CanvasCommand& command) {
        using K = canvas::CommandKind;
        if (command.kind() == K::SaveState) saved_.push_back(Saved{clip_, invisible_});
        if (command.kind() == K::RestoreState && !saved_.empty()) {
            clip_ = saved_.back().clip;
            invisible_ = saved_.back().invisible;
            saved_.pop_back();
        }
        if (state_.follow(command) || state_.follow_path(command, path_)) return;
        switch (command.kind()) {
            case K::ClipRect: {
                const auto& r = command.get<canvas::ClipRect>();
                const float x = canvas::pt_to_f32(r.x), y = canvas::pt_to_f32(r.y);
                const float w = canvas::pt_to_f32(r.width), h = canvas::pt_to_f32(r.height);
                const canvas::PagePoint corners[] = {state_.map(x, y), state_.map(x + w, y), state_.map(x + w, y + h),
                                             state_.map(x, y + h)};
                clip_ = intersection(clip_, box_of(corners));
                break;
            }
            case K::SetTextRenderingMode: {
                // Modes 3 and 7 draw no letters: such text is there to be read, not seen.
                const auto mode = command.get<canvas::SetTextRenderingMode>().mode;
                invisible_ = mode == 3 || mode == 7;
                break;
            }
            case K::ClipPath:
                if (!path_.empty()) clip_ = intersection(clip_, box_of(path_));
                path_.clear();
                break;
            case K::Fill: case K::FillEvenOdd: case K::Stroke: case K::FillStroke: case K::FillStrokeEvenOdd:
            case K::ShadingFill: path_.clear(); break;
            case K::DrawString: text(state_.string_corners(command, width(command.get<canvas::DrawString>().text))); break;
            case K::DrawStringTransformed:
                text(state_.string_corners(command, width(command.get<canvas::DrawStringTransformed>().text)));
                break;
            case K::DrawGlyphRun: {
                const auto& run = command.get<canvas::DrawGlyphRun>();
                glyph_run(run.x, run.y, run.advances);
                break;
            }
            case K::DrawSyntheticBoldGlyphRun: {
                const auto& run = command.get<canvas::DrawSyntheticBoldGlyphRun>();
                glyph_run(run.x, run.y, run.advances);
                break;
            }
            default: break;
        }
    }

    const LostText& lost() const { return lost_; }

private:
    float width(std::string_view s) const {
        return canvas::pt_to_f32(fonts::measure_text_width(fonts_, state_.font_name(), state_.font_size(), s));
    }

    // A glyph run spans its pen positions across and its em box down from y.
    void glyph_run(Pt x, Pt y, std::span<const canvas::PtPair> advances) {
        float across = 0.0f;
        for (const canvas::PtPair& advance : advances) across += canvas::pt_to_f32(advance.first);
        const float x0 = canvas::pt_to_f32(x), y0 = canvas::pt_to_f32(y);
        const float size = canvas::pt_to_f32(state_.font_size());
        const std::array<canvas::PagePoint, 4> corners = {state_.map(x0, y0), state_.map(x0 + across, y0),
                                                  state_.map(x0 + across, y0 + size), state_.map(x0, y0 + size)};
        text(corners);
    }

    void text(std::span<const canvas::PagePoint> corners) {
        if (invisible_) return;
        const Box run = box_of(corners);
        const float down = canvas::pt_to_f32(state_.font_size()) / 2.0f;
        if (reaches_past(run, page_, down)) {
            ++lost_.outside_page;
        } else if (reaches_past(run, clip_, down)) {
            ++lost_.clipped;
        }
    }

    canvas::DrawingState state_;
    const fonts::FontRegistry* fonts_;
    Box page_;
    Box clip_;
    bool invisible_ = false;
    struct Saved {
        Box clip;
        bool invisible = false;
    };
    std::vector<Saved> saved_;
    std::vector<canvas::PagePoint> path_;
    LostText lost_;
};

}  // namespace

LostText lost_text_of_page(std::span<const CanvasCommand> commands, canvas::Size page,
                           const fonts::FontRegistry* fonts) {
    LostTextWalker walker(page, fonts);
    for (const CanvasCommand& command : commands) walker.visit(command);
    return walker.lost();
}

}  // namespace qm::page_analysis
