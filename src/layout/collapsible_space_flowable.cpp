#include "layout/collapsible_space_flowable.h"

#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "layout/paragraph_flowable.h"
#include "text/line_decorations.h"
#include "text/line_metrics.h"
#include "text/run_drawing.h"
#include "text/text_measure.h"

namespace qm::layout {

SpaceLineMetrics measure_space_line_metrics(text::ParagraphStyle style, std::shared_ptr<const fonts::FontRegistry> registry) {
    text::Paragraph paragraph = text::Paragraph::from_text(" ", std::move(style));
    paragraph.font_registry = std::move(registry);
    const Pt advance = text::measure_text_segment(paragraph, " ");
    const Pt line_height = text::paragraph_line_height(paragraph.font_registry.get(), paragraph.style);
    const ParagraphFlowable flowable(std::move(paragraph));
    SpaceLineMetrics m;
    m.width = canvas::pt_max(advance, Pt{});
    m.height = canvas::pt_max(line_height, Pt{});
    m.first_baseline = flowable.first_baseline(canvas::kPtUnbounded).value_or(m.height);
    m.first_line_box_metric = flowable.inline_baseline(canvas::kPtUnbounded).value_or(m.first_baseline);
    m.x_height = flowable.x_height(canvas::kPtUnbounded).value_or(Pt{});
    if (const auto metrics = flowable.font_vertical_metrics(canvas::kPtUnbounded)) {
        m.ascent = metrics->ascent;
        m.descent = metrics->descent;
    } else {
        m.ascent = m.first_baseline;
        m.descent = canvas::pt_max(canvas::pt_sub(m.height, m.first_baseline), Pt{});
    }
    return m;
}

void draw_word_space_glyph(Canvas& canvas, const text::Paragraph& space, const SharedString& lang, Pt x, Pt baseline) {
    const text::ParagraphStyle& style = space.style;
    canvas::canvas_begin_tag(canvas, "Span", std::nullopt, lang, std::nullopt, std::nullopt, std::nullopt, false);
    canvas::canvas_set_fill_color(canvas, style.color);
    canvas::canvas_set_font_size(canvas, style.font_size);
    text::draw_runs_with_font_fallback(canvas, space, x, canvas::pt_sub(baseline, style.font_size), " ",
                                       text::DrawDirection::None);
    canvas::canvas_end_tag(canvas);
}

FlowableBox CollapsibleSpaceFlowable::clone_box() const { return std::make_unique<CollapsibleSpaceFlowable>(*this); }

std::string_view CollapsibleSpaceFlowable::type_name() const {
    return flowable_type_name(FlowableKind::CollapsibleSpace);
}

FlowableBox CollapsibleSpaceFlowable::with_space_collapsed(SpaceCollapse how) const {
    SpaceLineMetrics none = metrics_;
    none.width = Pt{};
    auto out = std::make_unique<CollapsibleSpaceFlowable>(none, space_, lang_);
    out->collapsed_ = true;
    out->unread_ = how == SpaceCollapse::Silent;
    return out;
}

FlowableBox CollapsibleSpaceFlowable::with_wider_spaces(Pt extra) const {
    if (collapsed_) return nullptr;
    SpaceLineMetrics wider = metrics_;
    wider.width = canvas::pt_add(wider.width, extra);
    return std::make_unique<CollapsibleSpaceFlowable>(wider, space_, lang_);
}

void CollapsibleSpaceFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    if (unread_) return;
    canvas::canvas_meta(canvas, "qm.reading.text", " ");
    if (!space_ || !space_->style->visible) return;
    const text::ParagraphStyle& style = space_->style;
    const Pt baseline = canvas::pt_add(y, metrics_.first_baseline);
    if (canvas.draws_word_spaces()) draw_word_space_glyph(canvas, *space_, lang_, x, baseline);
    if (!text::has_decoration_lines(style)) return;
    const Pt text_y = canvas::pt_sub(baseline, style.font_size);
    // The lines of the words around it go on across the space, from the same baseline.
    text::draw_line_decorations(canvas, *space_, style, x, text_y, metrics_.width, " ", false);
    text::draw_line_decorations(canvas, *space_, style, x, text_y, metrics_.width, " ", true);
}

}  // namespace qm::layout
