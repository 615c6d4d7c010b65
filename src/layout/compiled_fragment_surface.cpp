#include "layout/compiled_fragment_surface.h"

#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "canvas/form_digest.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

using canvas::pt_add;
using canvas::pt_sub;

namespace {

// The top of the em box of an upright text command; none for other commands.
std::optional<Pt> upright_text_y(const canvas::CanvasCommand& command) {
    const auto upright = [](const auto& run) {
        return run.m00 == 1.0f && run.m01 == 0.0f && run.m10 == 0.0f && run.m11 == 1.0f;
    };
    if (const auto* text = command.get_if<canvas::DrawString>()) return text->y;
    if (const auto* run = command.get_if<canvas::DrawGlyphRun>(); run && upright(*run)) return run->y;
    if (const auto* run = command.get_if<canvas::DrawSyntheticBoldGlyphRun>()) return run->y;
    return std::nullopt;
}

// The em boxes of the text commands of a drawing on its own y axis. Text under a transform other
// than a translation is left out.
std::vector<CompiledTextSpan> text_line_spans(const std::vector<canvas::CanvasCommand>& commands) {
    struct State {
        Pt dy;
        Pt size;
        bool plain = true;
    };
    std::vector<State> saved;
    State state;
    std::vector<CompiledTextSpan> spans;
    for (std::size_t at = 0; at < commands.size(); ++at) {
        const canvas::CanvasCommand& command = commands[at];
        if (command.get_if<canvas::SaveState>()) {
            saved.push_back(state);
        } else if (command.get_if<canvas::RestoreState>()) {
            if (!saved.empty()) {
                state = saved.back();
                saved.pop_back();
            }
        } else if (const auto* moved = command.get_if<canvas::Translate>()) {
            state.dy = pt_add(state.dy, moved->y);
        } else if (command.get_if<canvas::Scale>() || command.get_if<canvas::Rotate>() ||
                   command.get_if<canvas::ConcatMatrix>() || command.get_if<canvas::CssTransformOrigin>()) {
            state.plain = false;
        } else if (const auto* font = command.get_if<canvas::SetFontSize>()) {
            state.size = font->size;
        } else if (const std::optional<Pt> y = upright_text_y(command); y && state.plain && Pt{} < state.size) {
            const Pt top = pt_add(state.dy, *y);
            spans.push_back(CompiledTextSpan{at, top, pt_add(top, state.size)});
        }
    }
    return spans;
}

// The highest cut at or above `cut` that passes through no line: a cut inside a line's em box,
// or just under its baseline among its descenders, moves up to the top of that line, so the
// line is shown whole on the next fragment rather than halved by both windows.
Pt cut_between_lines(const std::vector<CompiledTextSpan>& spans, Pt cut) {
    Pt chosen = cut;
    for (const auto& [at, top, baseline] : spans) {
        const Pt descent = canvas::pt_from_milli(canvas::pt_to_milli(pt_sub(baseline, top)) / 4);
        if (top < cut && cut < pt_add(baseline, descent)) chosen = canvas::pt_min(chosen, top);
    }
    // Lines side by side on other grids (cells of one row) may now be crossed; their em boxes
    // alone decide from here on, so lines of one column never push each other up.
    for (bool moved = chosen < cut; moved;) {
        moved = false;
        for (const auto& [at, top, baseline] : spans) {
            if (top < chosen && chosen < baseline) {
                chosen = top;
                moved = true;
            }
        }
    }
    return chosen;
}

}  // namespace

CompiledFragmentSurfaceFlowable CompiledFragmentSurfaceFlowable::make(FlowableBox content, Pt width, Pt full_height,
                                                                     std::string label,
                                                                     std::shared_ptr<const std::string> role,
                                                                     const BreakHints& break_hints) {
    QM_VERIFY(content != nullptr);
    CompiledFragmentSurfaceFlowable surface;
    surface.break_hints_ = break_hints;
    surface.content_ = std::move(content);
    surface.label_ = std::make_shared<const std::string>(std::move(label));
    surface.compiled_ = std::make_shared<Compiled>();
    surface.width_ = width;
    surface.full_height_ = full_height;
    surface.fragment_height_ = full_height;
    surface.role_ = std::move(role);
    return surface;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::fragment(Pt height, Pt offset,
                                                                                           BreakHints hints) const {
    auto copy = std::unique_ptr<CompiledFragmentSurfaceFlowable>(new CompiledFragmentSurfaceFlowable());
    copy->break_hints_ = hints;
    copy->content_ = content_->clone_box();
    copy->label_ = label_;
    copy->compiled_ = compiled_;
    copy->width_ = width_;
    copy->full_height_ = full_height_;
    copy->fragment_height_ = height;
    copy->fragment_offset_ = offset;
    copy->role_ = role_;
    return copy;
}

FlowableBox CompiledFragmentSurfaceFlowable::clone_box() const {
    return fragment(fragment_height_, fragment_offset_, break_hints_);
}

std::string_view CompiledFragmentSurfaceFlowable::type_name() const {
    return flowable_type_name(FlowableKind::CompiledFragmentSurface);
}

WrapSize CompiledFragmentSurfaceFlowable::wrap(Pt, Pt) const { return WrapSize{width_, fragment_height_}; }

SplitResult CompiledFragmentSurfaceFlowable::split(Pt, Pt avail_h) const {
    // A cut of less than one milli-point would hand back the whole window and never progress.
    if (canvas::pt_to_milli(avail_h) <= 0 || avail_h >= fragment_height_) return std::nullopt;
    const Pt window_end = cut_between_lines(line_spans(), pt_add(fragment_offset_, avail_h));
    // A line taller than the whole window is cut where the window ends.
    const Pt height = window_end > fragment_offset_ ? pt_sub(window_end, fragment_offset_) : avail_h;
    const Pt remaining = pt_sub(fragment_height_, height);
    if (remaining <= Pt{}) return std::nullopt;

    BreakHints first_hints = break_hints_;
    first_hints.break_before = BreakValue::Auto;
    first_hints.break_after = BreakValue::Auto;
    BreakHints rest_hints = break_hints_;
    rest_hints.break_before = BreakValue::Auto;
    return SplitPair{fragment(height, fragment_offset_, first_hints),
                     fragment(remaining, pt_add(fragment_offset_, height), rest_hints)};
}

std::vector<FootnoteEntry> CompiledFragmentSurfaceFlowable::footnotes() const {
    if (pt_add(fragment_offset_, fragment_height_) < full_height_) return {};
    return content_->footnotes();
}

const std::vector<CompiledTextSpan>& CompiledFragmentSurfaceFlowable::line_spans() const {
    return compiled().line_spans;
}

const CompiledFragmentSurfaceFlowable::Compiled& CompiledFragmentSurfaceFlowable::compiled() const {
    // One caller draws the content; any other waits for it. A draw that fails leaves the cell
    // empty, and the next draw tries again.
    std::call_once(compiled_->once, [this] {
        Canvas canvas = canvas::canvas_new(width_, full_height_);
        content_->draw(canvas, Pt{}, Pt{}, width_, full_height_);
        canvas::Document document = canvas::canvas_finish(std::move(canvas));
        if (!document.pages.empty()) compiled_->commands = std::move(document.pages.front().commands);
        compiled_->line_spans = text_line_spans(compiled_->commands);
    });
    return *compiled_;
}

std::vector<canvas::CanvasCommand> CompiledFragmentSurfaceFlowable::window_commands() const {
    const Compiled& form = compiled();
    const Pt window_end = pt_add(fragment_offset_, fragment_height_);
    std::vector<bool> outside(form.commands.size(), false);
    for (const CompiledTextSpan& span : line_spans())
        outside[span.command] = span.top < fragment_offset_ || window_end <= span.top;
    std::vector<canvas::CanvasCommand> kept;
    for (std::size_t at = 0; at < form.commands.size(); ++at)
        if (!outside[at]) kept.push_back(form.commands[at]);
    return kept;
}

void CompiledFragmentSurfaceFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    // Only the lines that start in this window are drawn: text clipped away would still be
    // read out and extracted from every page the surface runs over.
    std::vector<canvas::CanvasCommand> commands = window_commands();
    const std::string form_id = canvas::form_id_with_digest(*label_, commands);
    canvas::canvas_define_form(canvas, form_id, width_, full_height_, std::move(commands));
    if (role_) canvas::canvas_begin_group_tag(canvas, *role_);
    canvas::canvas_save_state(canvas);
    canvas::canvas_clip_rect(canvas, x, y, width_, fragment_height_);
    canvas::canvas_draw_form(canvas, x, pt_sub(y, fragment_offset_), width_, full_height_, form_id);
    canvas::canvas_restore_state(canvas);
    if (role_) canvas::canvas_end_tag(canvas);
}

}  // namespace qm::layout
