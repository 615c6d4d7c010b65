#include "canvas/canvas.h"

#include <utility>
#include <vector>

#include "base/numeric.h"

namespace qm::canvas {

namespace {

using I = detail::CanvasInternals;

// The default graphics state and the per-page counter.
void reset_graphics_state(Canvas& canvas) {
    I::state(canvas) = CanvasState{};
    I::next_mcid(canvas) = 0;
}

bool has_deferred_commands(Canvas& canvas) {
    for (const auto& layer : I::deferred_layers(canvas))
        for (const auto& entry : layer.entries)
            if (!entry.commands.empty() || !entry.left_out.empty()) return true;
    return false;
}

}  // namespace

CanvasMatrix CanvasMatrix::affine(double a, double b, double c, double d, double e, double f) {
    CanvasMatrix out;
    out.m = {{{a, c, 0, e}, {b, d, 0, f}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return out;
}

Canvas::Canvas(Pt width, Pt height)
    : document_page_size_{width, height}, page_size_{width, height} {}

Canvas canvas_new(Pt width, Pt height) { return Canvas(width, height); }

void canvas_show_page(Canvas& canvas) {
    while (!I::deferred_layers(canvas).empty()) canvas_flush_deferred_layer(canvas);
    // Pages live until the document is written: a finished page gives back the room its list
    // grew by doubling.
    std::vector<CanvasCommand> commands = std::move(I::commands(canvas));
    commands.shrink_to_fit();
    I::pages(canvas).push_back(Page{std::move(commands), std::move(I::page_dependent_forms(canvas))});
    I::commands(canvas) = {};
    I::page_dependent_forms(canvas) = {};
    I::left_out(canvas).clear();
    I::state_stack(canvas).clear();
    reset_graphics_state(canvas);
}

Document canvas_finish(Canvas&& canvas) {
    // Commands filed in a layer that was never closed still belong to the page: showing it
    // flushes them instead of dropping them.
    if (canvas_command_count(canvas) > 0 || I::pages(canvas).empty() || has_deferred_commands(canvas))
        canvas_show_page(canvas);
    return Document{I::document_page_size(canvas), std::move(I::pages(canvas))};
}

Document canvas_into_document(Canvas&& canvas) {
    return Document{I::document_page_size(canvas), std::move(I::pages(canvas))};
}

void canvas_reset_page(Canvas& canvas, Pt width, Pt height) {
    I::commands(canvas).clear();
    I::page_dependent_forms(canvas).clear();
    I::left_out(canvas).clear();
    I::state_stack(canvas).clear();
    reset_graphics_state(canvas);
    I::containing_blocks(canvas).clear();
    I::page_areas(canvas).clear();
    I::perspectives(canvas).clear();
    I::deferred_layers(canvas).clear();
    I::open_sequences(canvas).clear();
    I::suppress_right(canvas) = 0;
    I::suppress_bottom(canvas) = 0;
    I::suppress_top(canvas) = 0;
    canvas_set_page_size(canvas, width, height);
}

namespace {

// The bits of CanvasState::unknown_fields.
enum class TrackedField : std::uint8_t {
    FillColor, StrokeColor, LineWidth, FontName, FontSize, BlendMode, LineCap, LineJoin, TextRenderingMode
};

// Whether a setter records: the value differs from the tracked one, or that one is unknown. The
// field is known afterwards.
bool changes(CanvasState& state, bool same, TrackedField field) {
    const auto bit = static_cast<std::uint16_t>(1u << static_cast<unsigned>(field));
    const bool unknown = (state.unknown_fields & bit) != 0;
    state.unknown_fields = static_cast<std::uint16_t>(state.unknown_fields & ~bit);
    return unknown || !same;
}

}  // namespace

void canvas_save_state(Canvas& canvas) {
    I::state_stack(canvas).push_back(I::state(canvas));
    I::record(canvas, SaveState{});
}

void canvas_restore_state(Canvas& canvas) {
    auto& stack = I::state_stack(canvas);
    if (stack.empty()) return;
    CanvasState restored = std::move(stack.back());
    stack.pop_back();
    CanvasState& state = I::state(canvas);
    std::swap(state, restored);
    // `restored` now holds the state that was current before the restore.
    I::record(canvas, RestoreState{});
    if (state.font_name != restored.font_name) I::record(canvas, SetFontName{state.font_name});
    if (state.font_size != restored.font_size) I::record(canvas, SetFontSize{state.font_size});
    if (state.text_rendering_mode != restored.text_rendering_mode)
        I::record(canvas, SetTextRenderingMode{state.text_rendering_mode});
}

void canvas_set_fill_color(Canvas& canvas, Color color) {
    Color& current = I::state(canvas).fill_color;
    if (!changes(I::state(canvas), current == color, TrackedField::FillColor)) return;
    current = color;
    I::record(canvas, SetFillColor{color});
}

void canvas_set_stroke_color(Canvas& canvas, Color color) {
    Color& current = I::state(canvas).stroke_color;
    if (!changes(I::state(canvas), current == color, TrackedField::StrokeColor)) return;
    current = color;
    I::record(canvas, SetStrokeColor{color});
}

void canvas_set_line_width(Canvas& canvas, Pt width) {
    Pt& current = I::state(canvas).line_width;
    if (!changes(I::state(canvas), current == width, TrackedField::LineWidth)) return;
    current = width;
    I::record(canvas, SetLineWidth{width});
}

void canvas_set_line_cap(Canvas& canvas, std::uint8_t cap) {
    std::uint8_t& current = I::state(canvas).line_cap;
    if (!changes(I::state(canvas), current == cap, TrackedField::LineCap)) return;
    current = cap;
    I::record(canvas, SetLineCap{cap});
}

void canvas_set_line_join(Canvas& canvas, std::uint8_t join) {
    std::uint8_t& current = I::state(canvas).line_join;
    if (!changes(I::state(canvas), current == join, TrackedField::LineJoin)) return;
    current = join;
    I::record(canvas, SetLineJoin{join});
}

void canvas_set_font_name(Canvas& canvas, std::string_view name) {
    std::string& current = I::state(canvas).font_name;
    if (!changes(I::state(canvas), current == name, TrackedField::FontName)) return;
    current.assign(name);
    I::record(canvas, SetFontName{std::string(name)});
}

void canvas_set_font_size(Canvas& canvas, Pt size) {
    Pt& current = I::state(canvas).font_size;
    if (!changes(I::state(canvas), current == size, TrackedField::FontSize)) return;
    current = size;
    I::record(canvas, SetFontSize{size});
}

void canvas_set_text_rendering_mode(Canvas& canvas, std::uint8_t mode) {
    std::uint8_t& current = I::state(canvas).text_rendering_mode;
    if (!changes(I::state(canvas), current == mode, TrackedField::TextRenderingMode)) return;
    current = mode;
    I::record(canvas, SetTextRenderingMode{mode});
}

void canvas_set_blend_mode(Canvas& canvas, BlendMode mode) {
    BlendMode& current = I::state(canvas).blend_mode;
    if (!changes(I::state(canvas), current == mode, TrackedField::BlendMode)) return;
    current = mode;
    I::record(canvas, SetBlendMode{mode});
}

void canvas_set_opacity(Canvas& canvas, float fill, float stroke) {
    // Comparisons are false for NaN, so a NaN passes through unchanged.
    auto clamp_unit = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    I::record(canvas, SetOpacity{clamp_unit(fill), clamp_unit(stroke)});
}

void canvas_set_dash(Canvas& canvas, std::vector<Pt> pattern, Pt phase) {
    I::record(canvas, SetDash{std::move(pattern), phase});
}

void canvas_close_path(Canvas& canvas) { I::record(canvas, ClosePath{}); }
void canvas_fill(Canvas& canvas) { I::record(canvas, Fill{}); }
void canvas_fill_even_odd(Canvas& canvas) { I::record(canvas, FillEvenOdd{}); }
void canvas_stroke(Canvas& canvas) { I::record(canvas, Stroke{}); }
void canvas_clip_path(Canvas& canvas, bool evenodd) { I::record(canvas, ClipPath{evenodd}); }

void stroke_solid_hline(Canvas& canvas, Pt x, Pt y, Pt length, Pt width) {
    canvas_set_line_cap(canvas, 0);
    canvas_set_dash(canvas, {}, Pt{});
    canvas_set_line_width(canvas, pt_max(width, Pt{}));
    canvas_stroke_hline(canvas, x, y, length);
}

void canvas_push_command(Canvas& canvas, CanvasCommand command) { I::record(canvas, std::move(command)); }

std::size_t canvas_command_count(const Canvas& canvas) {
    return canvas.commands().size() + canvas.left_out_tag_count();
}

CanvasCommand* canvas_last_command(Canvas& canvas) {
    auto& commands = I::commands(canvas);
    return commands.empty() ? nullptr : &commands.back();
}

const CanvasCommand* canvas_last_command(const Canvas& canvas) {
    const auto& commands = canvas.commands();
    return commands.empty() ? nullptr : &commands.back();
}

void canvas_suppress_scroll_markers(Canvas& canvas, ScrollAxis axis) {
    if (axis == ScrollAxis::Horizontal) {
        I::suppress_right(canvas) = saturating_add(I::suppress_right(canvas), 1);
        return;
    }
    I::suppress_top(canvas) = saturating_add(I::suppress_top(canvas), 1);
    I::suppress_bottom(canvas) = saturating_add(I::suppress_bottom(canvas), 1);
}

void canvas_release_scroll_markers(Canvas& canvas, ScrollAxis axis) {
    if (axis == ScrollAxis::Horizontal) {
        I::suppress_right(canvas) = saturating_sub(I::suppress_right(canvas), 1);
        return;
    }
    I::suppress_top(canvas) = saturating_sub(I::suppress_top(canvas), 1);
    I::suppress_bottom(canvas) = saturating_sub(I::suppress_bottom(canvas), 1);
}

namespace {

template <typename T>
void pop_if_any(std::vector<T>& stack) {
    if (!stack.empty()) stack.pop_back();
}

template <typename T>
std::optional<T> top_of(const std::vector<T>& stack) {
    if (stack.empty()) return std::nullopt;
    return stack.back();
}

}  // namespace

void canvas_push_containing_block(Canvas& canvas, Rect rect) {
    I::containing_blocks(canvas).push_back(rect);
}
void canvas_pop_containing_block(Canvas& canvas) { pop_if_any(I::containing_blocks(canvas)); }
std::optional<Rect> canvas_top_containing_block(const Canvas& canvas) {
    return top_of(canvas.containing_blocks());
}

void canvas_push_page_area(Canvas& canvas, Rect rect) { I::page_areas(canvas).push_back(rect); }
void canvas_pop_page_area(Canvas& canvas) { pop_if_any(I::page_areas(canvas)); }
std::optional<Rect> canvas_top_page_area(const Canvas& canvas) { return top_of(canvas.page_areas()); }

void canvas_push_perspective(Canvas& canvas, PerspectiveEntry entry) {
    I::perspectives(canvas).push_back(entry);
}
void canvas_pop_perspective(Canvas& canvas) { pop_if_any(I::perspectives(canvas)); }
std::optional<PerspectiveEntry> canvas_top_perspective(const Canvas& canvas) {
    return top_of(canvas.perspectives());
}

}  // namespace qm::canvas
