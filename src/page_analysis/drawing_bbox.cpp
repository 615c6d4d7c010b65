#include "page_analysis/drawing_bbox.h"

#include <array>
#include <vector>

#include "base/numeric.h"
#include "canvas/canvas.h"
#include "canvas/drawing_state.h"
#include "fonts/text_width.h"
#include "trace/pagination_marks.h"

namespace qm::page_analysis {

namespace {

using canvas::CanvasCommand;
using canvas::Pt;
using Point = canvas::PagePoint;

class BoxWalker {
public:
    BoxWalker(Pt page_height, const fonts::FontRegistry* fonts)
        : state_(page_height, canvas::DrawingState::UnbalancedRestore::Ignore), fonts_(fonts) {}

    void visit(const CanvasCommand& command) {
        using K = canvas::CommandKind;
        if (state_.follow(command) || state_.follow_path(command, path_)) return;
        switch (command.kind()) {
            case K::ClipPath: path_.clear(); break;
            case K::Fill: case K::FillEvenOdd: case K::Stroke: case K::FillStroke: case K::FillStrokeEvenOdd:
            case K::ShadingFill:
                add_points(path_);
                path_.clear();
                break;
            case K::DrawRect: rect(command.get<canvas::DrawRect>()); break;
            case K::DrawImage: rect(command.get<canvas::DrawImage>()); break;
            case K::DrawForm: rect(command.get<canvas::DrawForm>()); break;
            case K::DrawFilteredForm: rect(command.get<canvas::DrawFilteredForm>()); break;
            case K::DrawMaskedForm: rect(command.get<canvas::DrawMaskedForm>()); break;
            case K::DrawString:
                add_points(state_.string_corners(command, text_width(command.get<canvas::DrawString>().text)));
                break;
            case K::DrawStringTransformed:
                add_points(state_.string_corners(command,
                                                 text_width(command.get<canvas::DrawStringTransformed>().text)));
                break;
            case K::DrawGlyphRun: {
                const auto& run = command.get<canvas::DrawGlyphRun>();
                glyph_run(run.x, run.y, run.advances, {}, pad());
                break;
            }
            case K::DrawSyntheticBoldGlyphRun: {
                const auto& run = command.get<canvas::DrawSyntheticBoldGlyphRun>();
                glyph_run(run.x, run.y, run.advances, run.offsets,
                          pad() + canvas::pt_to_f32(run.stroke_width) / 2.0f);
                break;
            }
            case K::Meta: {
                const auto& meta = command.get<canvas::Meta>();
                if (meta.key != canvas::kMetaBbox) break;
                if (const auto box = trace::parse_bbox_marker(meta.value)) {
                    add_box({box->x, box->y}, {box->x + box->width, box->y + box->height});
                }
                break;
            }
            default: break;
        }
    }

    std::optional<canvas::Rect> result() const {
        if (!present_) return std::nullopt;
        return canvas::Rect{canvas::pt_from_f32(min_.x), canvas::pt_from_f32(min_.y),
                            canvas::pt_from_f32(nan_max(max_.x - min_.x, 0.0f)),
                            canvas::pt_from_f32(nan_max(max_.y - min_.y, 0.0f))};
    }

private:
    void add_box(Point low, Point high) {
        if (!present_) {
            min_ = low;
            max_ = high;
            present_ = true;
            return;
        }
        min_ = {nan_min(min_.x, low.x), nan_min(min_.y, low.y)};
        max_ = {nan_max(max_.x, high.x), nan_max(max_.y, high.y)};
    }

    void add_points(std::span<const Point> points) {
        if (points.empty()) return;
        Point low = points.front(), high = points.front();
        for (const Point& p : points.subspan(1)) {
            low = {nan_min(low.x, p.x), nan_min(low.y, p.y)};
            high = {nan_max(high.x, p.x), nan_max(high.y, p.y)};
        }
        add_box(low, high);
    }

    // The four corners of an axis-aligned rectangle in local space, mapped.
    void corners(float x0, float y0, float x1, float y1) {
        const std::array<Point, 4> points = {state_.map(x0, y0), state_.map(x1, y0), state_.map(x1, y1),
                                             state_.map(x0, y1)};
        add_points(points);
    }

    template <typename R>
    void rect(const R& r) {
        const float x = canvas::pt_to_f32(r.x), y = canvas::pt_to_f32(r.y);
        corners(x, y, x + canvas::pt_to_f32(r.width), y + canvas::pt_to_f32(r.height));
    }

    float text_width(std::string_view text) const {
        return canvas::pt_to_f32(fonts::measure_text_width(fonts_, state_.font_name(), state_.font_size(), text));
    }

    float pad() const { return nan_max(canvas::pt_to_f32(state_.font_size()), 1.0f); }

    void glyph_run(Pt x, Pt y, std::span<const canvas::PtPair> advances, std::span<const canvas::PtPair> offsets,
                   float pad) {
        Point pen{canvas::pt_to_f32(x), canvas::pt_to_f32(y)};
        Point low = pen, high = pen;
        const auto extend = [&](Point p) {
            low = {nan_min(low.x, p.x), nan_min(low.y, p.y)};
            high = {nan_max(high.x, p.x), nan_max(high.y, p.y)};
        };
        // A plain run has no offsets: its points are then the pen positions alone.
        for (std::size_t i = 0; i < advances.size(); ++i) {
            const canvas::PtPair offset = i < offsets.size() ? offsets[i] : canvas::PtPair{};
            extend({pen.x + canvas::pt_to_f32(offset.first), pen.y + canvas::pt_to_f32(offset.second)});
            pen = {pen.x + canvas::pt_to_f32(advances[i].first), pen.y + canvas::pt_to_f32(advances[i].second)};
        }
        extend(pen);
        corners(low.x - pad, low.y - pad, high.x + pad, high.y + pad);
    }

    canvas::DrawingState state_;
    const fonts::FontRegistry* fonts_;
    std::vector<Point> path_;
    Point min_, max_;
    bool present_ = false;
};

}  // namespace

std::optional<canvas::Rect> drawing_bbox_from_commands(std::span<const CanvasCommand> commands, Pt page_height,
                                                       const fonts::FontRegistry* fonts) {
    BoxWalker walker(page_height, fonts);
    for (const CanvasCommand& command : commands) walker.visit(command);
    return walker.result();
}

}  // namespace qm::page_analysis
