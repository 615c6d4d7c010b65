#include "paginate/margin_box_painter.h"

#include <utility>

#include "canvas/canvas.h"
#include "layout/paragraph_flowable.h"
#include "style/computed_values.h"
#include "style/counter_styles.h"
#include "text/paragraph.h"

namespace qm::paginate {

namespace {

using canvas::pt_add;
using canvas::pt_half_milli;
using canvas::pt_sub;
using css::MarginContentItem;

Pt resolved_line_height(const css::NumberOrLength& spec, Pt font_size) {
    switch (spec.tag) {
        case css::NumberOrLength::Tag::Length: return spec.length;
        case css::NumberOrLength::Tag::Number: return canvas::pt_mul_f32(font_size, spec.number);
        case css::NumberOrLength::Tag::Unset: break;
    }
    return canvas::pt_mul_div(font_size, 6, 5);
}

const css::NumberOrLength& first_set(const css::NumberOrLength& box, const css::NumberOrLength& page,
                                     const css::NumberOrLength& base) {
    if (box.is_set()) return box;
    if (page.is_set()) return page;
    return base;
}

template <class T>
const std::optional<T>& either(const std::optional<T>& box, const std::optional<T>& page) {
    return box ? box : page;
}

Pt horizontal_position(const Rect& area, Pt content_width, TextAlignCode align) {
    switch (align) {
        case TextAlignCode::Center: return pt_add(area.x, pt_half_milli(pt_sub(area.width, content_width)));
        case TextAlignCode::Right: return pt_add(area.x, pt_sub(area.width, content_width));
        case TextAlignCode::Left: break;
    }
    return area.x;
}

// ISO 32000-1 §14.8.2.2: the boxes above the page area are running heads, those below it
// running feet; the side boxes are pagination artifacts without a subtype.
std::string_view pagination_artifact_kind(MarginBoxId box) {
    if (box <= MarginBoxId::TopRightCorner) return "Header";
    if (box <= MarginBoxId::BottomRightCorner) return "Footer";
    return "Pagination";
}

text::TextAlignment paragraph_alignment(TextAlignCode align) {
    switch (align) {
        case TextAlignCode::Center: return text::TextAlignment::Center;
        case TextAlignCode::Right: return text::TextAlignment::Right;
        case TextAlignCode::Left: break;
    }
    return text::TextAlignment::Left;
}

}  // namespace

text::ParagraphStyle margin_box_text_style(const css::MarginBoxStyle& box, const css::PageStyle& page,
                                           const text::ParagraphStyle& base_style,
                                           const css::NumberOrLength& base_line_height) {
    text::ParagraphStyle style = base_style;
    style.font_size = box.font_size ? *box.font_size : page.font_size ? *page.font_size : base_style.font_size;
    const css::NumberOrLength& spec = first_set(box.line_height, page.line_height, base_line_height);
    style.line_height = canvas::pt_max(Pt{}, resolved_line_height(spec, style.font_size));
    style.line_height_normal = !spec.is_set();
    if (const auto& color = either(box.color, page.color)) {
        style.color = style::flatten_over_white(canvas::Color{color->r, color->g, color->b}, color->a);
    }
    if (const auto& family = either(box.font_family, page.font_family)) {
        style.font_name = css::SharedString(*family);
        style.font_fallbacks.clear();
        style.resolved_faces.assign(1, nullptr);
        style.no_synthetic_bold = false;
        style.no_synthetic_italic = false;
    }
    if (const auto& weight = either(box.font_weight, page.font_weight)) {
        style.font_weight = *weight;
        style.no_synthetic_bold = false;
    }
    style.css_derived = true;
    return style;
}

PageTemplate add_margin_box_painters(PageTemplate page_template, Pt page_width, Pt page_height,
                                     const EdgeInsets& margins, const css::PageStyle& style,
                                     std::shared_ptr<const fonts::FontRegistry> fonts,
                                     const text::ParagraphStyle& base_style,
                                     const css::NumberOrLength& base_line_height) {
    for (const css::MarginBoxStyle& box : style.margin_boxes) {
        if (!box.box || !box.content || box.content->empty()) continue;
        const MarginBoxGeometry geometry = margin_box_geometry(page_width, page_height, margins, *box.box, box.width);
        if (geometry.rect.width <= Pt{} || geometry.rect.height <= Pt{}) continue;
        MarginBoxPainter::Fields fields;
        fields.background = box.background;
        fields.text_style = margin_box_text_style(box, style, base_style, base_line_height);
        fields.content = *box.content;
        fields.fonts = fonts;
        fields.rect = geometry.rect;
        fields.page_width = page_width;
        fields.page_height = page_height;
        fields.margins = margins;
        fields.width_is_auto = !box.width.has_value();
        fields.align = geometry.default_align;
        fields.box = *box.box;
        fields.previous = std::move(page_template.margin_painter);
        page_template.margin_painter = std::make_shared<MarginBoxPainter>(std::move(fields));
    }
    return page_template;
}

Rect MarginBoxPainter::area_for(const PageContext& context) const {
    Rect area = fields_.rect;
    if (!fields_.width_is_auto) return area;
    for (const MarginContentItem& item : fields_.content) {
        if (item.kind != MarginContentItem::Kind::RunningElement) continue;
        auto entry = context.running_elements.find(item.text);
        if (entry == context.running_elements.end()) continue;
        const std::optional<RunningElementRef>& form = entry->second.at(item.pick);
        // Each widening places the box from the page, not from the area widened before.
        if (form && area.width < form->width) {
            area = margin_box_geometry(fields_.page_width, fields_.page_height, fields_.margins, fields_.box,
                                       form->width)
                       .rect;
        }
    }
    return area;
}

void MarginBoxPainter::paint(Canvas& canvas, const PageContext& context) const {
    run_painter(fields_.previous, canvas, context);
    const Rect area = area_for(context);
    if (context.marks_artifacts)
        canvas::canvas_begin_artifact(canvas, std::string(pagination_artifact_kind(fields_.box)));
    canvas::canvas_save_state(canvas);
    // A NaN alpha is not greater than 0 and paints nothing.
    if (fields_.background && fields_.background->a > 0.0f) {
        const css::CssColor& color = *fields_.background;
        canvas::canvas_save_state(canvas);
        canvas::canvas_set_fill_color(canvas, canvas::Color{color.r, color.g, color.b});
        if (color.a < 1.0f) canvas::canvas_set_opacity(canvas, color.a, color.a);
        canvas::canvas_fill_rect(canvas, area.x, area.y, area.width, area.height);
        canvas::canvas_restore_state(canvas);
    }
    std::string joined;
    for (const MarginContentItem& item : fields_.content) {
        switch (item.kind) {
            case MarginContentItem::Kind::Text: joined += item.text; break;
            case MarginContentItem::Kind::PageNumber:
                joined += style::counter_representation(item.counter_style, context.page_counter);
                break;
            case MarginContentItem::Kind::PageCount:
                joined += style::counter_representation(item.counter_style, context.page_count);
                break;
            case MarginContentItem::Kind::RunningElement: {
                auto entry = context.running_elements.find(item.text);
                if (entry == context.running_elements.end()) break;
                const std::optional<RunningElementRef>& form = entry->second.at(item.pick);
                if (!form) break;
                const Pt x = horizontal_position(area, form->width, fields_.align);
                const Pt y = pt_add(area.y, pt_half_milli(pt_sub(area.height, form->height)));
                canvas::canvas_draw_form(canvas, x, y, form->width, form->height, form->resource_id);
                break;
            }
            case MarginContentItem::Kind::RunningString: {
                auto entry = context.named_strings.find(item.text);
                if (entry == context.named_strings.end()) break;
                if (const std::optional<std::string>& value = entry->second.at(item.pick)) joined += *value;
                break;
            }
        }
    }
    if (!joined.empty()) {
        text::Paragraph paragraph =
            text::Paragraph::from_text(std::move(joined), fields_.text_style).with_font_registry(fields_.fonts);
        layout::ParagraphFlowable flowable(std::move(paragraph));
        flowable.set_alignment(paragraph_alignment(fields_.align));
        const Pt text_height = flowable.wrap(area.width, area.height).height;
        const Pt y = pt_add(area.y, pt_half_milli(pt_sub(area.height, text_height)));
        flowable.draw(canvas, area.x, y, area.width, area.height);
    }
    canvas::canvas_restore_state(canvas);
    if (context.marks_artifacts) canvas::canvas_end_marked_content(canvas);
}

}  // namespace qm::paginate
