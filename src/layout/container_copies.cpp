// Copies of a container: sizes imposed by a parent (stretched and fixed wraps and draws), the
// flag copies and the copies a request is carried down to every child through. A copy that
// changes an input of the layout gets a fresh cache; the container itself never changes.

#include "css/value_length.h"
#include "layout/container_box_model.h"
#include "layout/container_flowable.h"
#include "layout/container_layout.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_sub;

// The width a margin box of `fill` leaves for the imposed `width`: the horizontal margins off,
// and under content-box sizing the borders and paddings too, each step floored at 0.
Pt stretch_width(const ContainerFlowable& c, Pt fill) {
    const auto resolve = [&](const CssLength& length) {
        return css::resolve_length_to_pt(length, fill, c.record().font_size, c.record().root_font_size);
    };
    const Pt border_box = pt_nonneg(pt_sub(pt_sub(fill, resolve(c.record().margin[3])), resolve(c.record().margin[1])));
    if (c.record().box_sizing_border_box) return border_box;
    return pt_nonneg(pt_sub(pt_sub(pt_sub(pt_sub(border_box, resolve(c.record().border_widths[3])),
                                       resolve(c.record().border_widths[1])),
                               resolve_padding(c, c.record().padding[3], fill)),
                         resolve_padding(c, c.record().padding[1], fill)));
}

// The height a margin box of `fill` leaves for the imposed `height`.
Pt stretch_height(const ContainerFlowable& c, Pt fill, Pt margin_top, Pt margin_bottom, const EdgeInsets& border,
                  const EdgeInsets& padding) {
    const Pt border_box = pt_nonneg(pt_sub(pt_sub(fill, margin_top), margin_bottom));
    if (c.record().box_sizing_border_box) return border_box;
    return pt_nonneg(pt_sub(pt_sub(pt_sub(pt_sub(border_box, border.top), border.bottom), padding.top),
                         padding.bottom));
}

// The copies below live on the heap (see heap_clone); `new` from a prvalue builds one in place.
using HeapContainer = std::unique_ptr<ContainerFlowable>;

// A private copy with a fresh cache for one measurement or drawing.
HeapContainer sized_copy(const ContainerFlowable& c) {
    HeapContainer copy = c.heap_clone();
    copy->reset_layout_cache();
    return copy;
}

// The container's horizontal lengths that take a percentage of its containing block's width:
// margins, paddings, the width limits and, when with_width, the width itself.
template <typename Record, typename Visit>
void visit_width_percentages(Record& record, bool with_width, Visit visit) {
    for (auto& length : record.margin) visit(length);
    for (auto& length : record.padding) visit(length);
    visit(record.min_width);
    visit(record.max_width);
    if (with_width) visit(record.width);
}

// Those lengths fixed against `base`.
HeapContainer percentage_frozen_copy(const ContainerFlowable& c, Pt base, bool with_width) {
    HeapContainer copy = sized_copy(c);
    visit_width_percentages(copy->record_mut(), with_width, [&](CssLength& length) {
        if (depends_on_percentage(length)) {
            length = CssLength::absolute(css::resolve_length_to_pt(length, base, c.record().font_size,
                                                                   c.record().root_font_size));
        }
    });
    return copy;
}

template <typename Operation>
FlowableBox propagated_copy(const ContainerFlowable& c, Operation operation) {
    std::vector<SharedFlowable> copies;
    copies.reserve(c.children.size());
    for (const SharedFlowable& child : c.children) copies.push_back(share(operation(*child)));
    return HeapContainer(new ContainerFlowable(c.with_children(std::move(copies))));
}

}  // namespace

WrapSize ContainerFlowable::wrap_stretched(Pt avail_w, Pt avail_h) const {
    HeapContainer copy = sized_copy(*this);
    copy->record_mut().width = CssLength::absolute(stretch_width(*this, avail_w));
    return container_layout_entry(*copy, avail_w, avail_h)->wrap_size;
}

WrapSize ContainerFlowable::wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const {
    return percentage_frozen_copy(*this, percent_base, false)->wrap_stretched(fill_w, avail_h);
}

void ContainerFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch) const {
    HeapContainer copy = sized_copy(*this);
    copy->record_mut().width = CssLength::absolute(stretch_width(*this, w));
    if (stretch) {
        copy->draw_stretched_height(canvas, x, y, w, h);
    } else {
        copy->draw(canvas, x, y, w, h);
    }
}

void ContainerFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                                  bool stretch) const {
    percentage_frozen_copy(*this, percent_base, false)->draw_stretched(canvas, x, y, w, h, stretch);
}

FlowableBox ContainerFlowable::with_percentages_at(Pt base) const {
    bool any = false;
    visit_width_percentages(record(), true, [&](const CssLength& length) { any = any || depends_on_percentage(length); });
    if (!any) return nullptr;
    return percentage_frozen_copy(*this, base, true);
}

FlowableBox ContainerFlowable::with_page_numbers(const PageNumbers& numbers) const {
    std::vector<SharedFlowable> shown_children;
    bool any = false;
    shown_children.reserve(children.size());
    for (const SharedFlowable& child : children) {
        FlowableBox shown = child->with_page_numbers(numbers);
        any = any || shown != nullptr;
        shown_children.push_back(shown ? share(std::move(shown)) : child);
    }
    if (!any) return nullptr;
    return FlowableBox(new ContainerFlowable(with_children(std::move(shown_children))));
}

void ContainerFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (!is_auto_like(record().height)) {
        draw(canvas, x, y, w, h);
        return;
    }
    const ContainerBoxMetrics box = resolve_container_box_model(*this, w);
    std::vector<SharedFlowable> stretched_children;
    stretched_children.reserve(children.size());
    for (const SharedFlowable& child : children) stretched_children.push_back(share(child->variant_copy_f()));
    HeapContainer copy(new ContainerFlowable(with_children(std::move(stretched_children))));
    copy->record_mut().height = CssLength::absolute(stretch_height(*this, h, box.margin.top, box.margin.bottom, box.border,
                                                      box.padding));
    copy->draw(canvas, x, y, w, h);
}

void ContainerFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const auto resolve = [&](const CssLength& length) {
        return css::resolve_length_to_pt(length, w, record().font_size, record().root_font_size);
    };
    const EdgeInsets border{resolve(record().border_widths[0]), Pt{}, resolve(record().border_widths[2]), Pt{}};
    const EdgeInsets pad{resolve_padding(*this, record().padding[0], w), Pt{},
                         resolve_padding(*this, record().padding[2], w), Pt{}};
    HeapContainer copy = sized_copy(*this);
    copy->record_mut().height = CssLength::absolute(stretch_height(*this, h, resolve(record().margin[0]),
                                                                   resolve(record().margin[2]), border, pad));
    copy->draw(canvas, x, y, w, h);
}

bool ContainerFlowable::has_own_formatting_context() const {
    return record().establishes_formatting_context || record().overflow_x != style::Overflow::Visible ||
           record().overflow_y != style::Overflow::Visible;
}

std::vector<FloatBox> ContainerFlowable::placed_floats(Pt avail_w, Pt avail_h) const {
    if (has_own_formatting_context()) return {};
    const std::shared_ptr<const ContainerLayout> layout = container_layout_entry(*this, avail_w, avail_h);
    const Pt dx = pt_add(pt_add(layout->margin.left, layout->border.left), layout->padding.left);
    const Pt dy = pt_add(pt_add(layout->margin.top, layout->border.top), layout->padding.top);
    std::vector<FloatBox> boxes;
    boxes.reserve(layout->placed_floats.size());
    for (const FloatBox& box : layout->placed_floats) boxes.push_back(box.moved(dx, dy));
    return boxes;
}

BesideFloats ContainerFlowable::beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const {
    if (has_own_formatting_context()) {
        BesideFloats answer;
        answer.whole = true;
        return answer;
    }
    const ContainerBoxMetrics box = resolve_container_box_model(*this, avail_w);
    const Pt dx = pt_add(pt_add(box.margin.left, box.border.left), box.padding.left);
    const Pt dy = pt_add(pt_add(box.margin.top, box.border.top), box.padding.top);
    auto inside = std::make_shared<std::vector<FloatBox>>();
    if (record().outer_floats) *inside = *record().outer_floats;
    for (const FloatBox& box_of_float : floats) {
        const FloatBox moved = box_of_float.moved(canvas::pt_neg(dx), canvas::pt_neg(dy));
        if (moved.reaches_into(box.content_width)) inside->push_back(moved);
    }
    BesideFloats answer;
    answer.in_same_context = true;
    if (inside->empty()) return answer;
    HeapContainer copy = sized_copy(*this);
    copy->record_mut().outer_floats = std::move(inside);
    answer.copy = std::move(copy);
    return answer;
}

FlowableBox ContainerFlowable::as_formatting_context_root() const {
    HeapContainer copy = sized_copy(*this);
    copy->record_mut().establishes_formatting_context = true;
    return copy;
}

FlowableBox ContainerFlowable::variant_copy_a() const {
    return propagated_copy(*this, [](const Flowable& child) { return child.variant_copy_a(); });
}

FlowableBox ContainerFlowable::variant_copy_b() const {
    return propagated_copy(*this, [](const Flowable& child) { return child.variant_copy_b(); });
}

FlowableBox ContainerFlowable::variant_copy_c() const {
    return propagated_copy(*this, [](const Flowable& child) { return child.variant_copy_c(); });
}

FlowableBox ContainerFlowable::variant_copy_d(Pt shift) const {
    return propagated_copy(*this, [shift](const Flowable& child) { return child.variant_copy_d(shift); });
}

// A container drawn with a stretched height hands its children this copy; a plain copy of a
// container shares its cache.
FlowableBox ContainerFlowable::variant_copy_f() const { return clone_box(); }

// The snap flags change only how the box is drawn, not its layout: the cache is kept.
FlowableBox ContainerFlowable::pixel_snapped_copy_a() const {
    auto copy = std::make_unique<ContainerFlowable>(clone());
    copy->record_mut().pixel_snap_a = true;
    return copy;
}

FlowableBox ContainerFlowable::pixel_snapped_copy_b() const {
    auto copy = std::make_unique<ContainerFlowable>(clone());
    copy->record_mut().pixel_snap_b = true;
    return copy;
}

// Lengthens the whole box a fragment's decoration is painted from (a cut flex row grows).
FlowableBox ContainerFlowable::with_extent(Pt extra) const {
    auto copy = std::make_unique<ContainerFlowable>(clone());
    if (copy->record_mut().fragmented_flow) pt_add_assign(copy->record_mut().fragmented_flow.mut().extent,
                                                          pt_nonneg(extra));
    return copy;
}

PositionedExtraction ContainerFlowable::extract_positioned() const {
    if (record().contains_positioned) return PositionedExtraction{clone_box(), {}};
    PositionedExtraction result;
    std::vector<SharedFlowable> remaining;
    remaining.reserve(children.size());
    for (const SharedFlowable& child : children) {
        PositionedExtraction part = child->extract_positioned();
        if (part.remaining) remaining.push_back(share(std::move(part.remaining)));
        for (FlowableBox& box : part.extracted) result.extracted.push_back(std::move(box));
    }
    result.remaining = std::make_unique<ContainerFlowable>(with_children(std::move(remaining)));
    return result;
}

}  // namespace qm::layout
