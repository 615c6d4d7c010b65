#include "layout/container_flowable.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "base/fnv1a.h"
#include "base/lasting_shared.h"
#include "css/value_length.h"
#include "layout/container_box_model.h"
#include "layout/flowable_kinds.h"
#include "layout/length_kinds.h"
#include "layout/structure_roles.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;

// Within 1e-6 of `identity`, in single precision; NaN is near nothing.
bool near(float value, float identity) { return std::fabs(value - identity) <= 1e-6f; }

bool is_identity_filter(const canvas::PaintFilterSpec& spec) {
    return near(spec.saturate, 1.0f) && near(spec.brightness, 1.0f) && near(spec.contrast, 1.0f) &&
           near(spec.opacity, 1.0f) && near(spec.invert, 0.0f) && near(spec.sepia, 0.0f) &&
           near(spec.hue_rotate, 0.0f) && !(spec.blur_radius > Pt{}) && spec.drop_shadows.empty() &&
           spec.operations.empty();
}

std::optional<canvas::PaintFilterSpec> unless_identity(std::optional<canvas::PaintFilterSpec> spec) {
    if (spec && is_identity_filter(*spec)) return std::nullopt;
    return spec;
}

// The first child from the front (or the back) that takes part in the flow.
const Flowable* first_in_flow(const ChildList& children) {
    for (const SharedFlowable& child : children) {
        if (!child->is_out_of_flow()) return child.get();
    }
    return nullptr;
}

const Flowable* last_in_flow(const ChildList& children) {
    for (std::size_t i = children.size(); i-- > 0;) {
        if (!children[i]->is_out_of_flow()) return children[i].get();
    }
    return nullptr;
}

// Most boxes hold no footnote: their caches share this one empty list, uncounted, as boxes of
// every thread hold it.
const std::shared_ptr<const std::vector<FootnoteEntry>>& no_footnotes() {
    static const std::vector<FootnoteEntry> kEmpty;
    static const std::shared_ptr<const std::vector<FootnoteEntry>> kNone = lasting_shared(kEmpty);
    return kNone;
}

bool any_child(const ChildList& children, bool (Flowable::*question)() const) {
    for (const SharedFlowable& child : children) {
        if (((*child).*question)()) return true;
    }
    return false;
}

}  // namespace

Pt pt_sum(std::initializer_list<Pt> terms) {
    i128 milli = 0;
    for (Pt term : terms) milli += canvas::pt_to_milli(term);
    return canvas::pt_from_milli(milli);
}

void pt_add_assign(Pt& target, Pt addend) { target = pt_add(target, addend); }

std::vector<CssImage> single_background_layer_list(const style::Cow<CssImage>& image) {
    if (!image) return {};
    return {*image};
}

const std::array<CssLength, 8>& ContainerRecord::radii() const {
    static const std::array<CssLength, 8> kNone = zero_lengths<8>();
    return border_radii.value_or(kNone);
}

const std::array<CssLength, 4>& ContainerRecord::gutters() const {
    static const std::array<CssLength, 4> kNone = zero_lengths<4>();
    return scrollbar_gutter.value_or(kNone);
}

namespace {

void hash_milli(Fnv1a64& hash, Pt value) {
    const std::int64_t milli = canvas::pt_to_milli(value);
    for (std::size_t i = 0; i < sizeof milli; ++i) hash.update_byte(static_cast<std::uint8_t>(milli >> (8 * i)));
}

void hash_length(Fnv1a64& hash, const CssLength& length) {
    hash.update_byte(static_cast<std::uint8_t>(length.kind()));
    if (length.is(CssLength::Kind::Absolute)) hash_milli(hash, length.absolute_value());
}

}  // namespace

std::uint64_t ContainerRecordHash::operator()(const ContainerRecord& record) const {
    Fnv1a64 hash;
    hash_milli(hash, record.font_size);
    hash_milli(hash, record.root_font_size);
    hash_milli(hash, record.line_height);
    for (const auto* edges : {&record.margin, &record.padding, &record.border_widths})
        for (const CssLength& length : *edges) hash_length(hash, length);
    for (const CssLength* length : {&record.width, &record.height, &record.min_height, &record.max_width})
        hash_length(hash, *length);
    if (record.role) hash.update(*record.role);
    hash.update_byte(static_cast<std::uint8_t>(record.border_styles));
    hash.update_byte(static_cast<std::uint8_t>(record.positioned) | static_cast<std::uint8_t>(record.has_mask) << 1 |
                     static_cast<std::uint8_t>(record.background_color.has_value()) << 2);
    return hash.digest();
}

ContainerFlowable::ContainerFlowable(std::vector<FlowableBox> children_in, Pt font_size_in,
                                     Pt root_font_size_in) {
    std::vector<SharedFlowable> shared;
    shared.reserve(children_in.size());
    for (FlowableBox& child : children_in) shared.push_back(share(std::move(child)));
    children = ChildList(std::move(shared));
    ContainerRecord& record = record_.mut();
    record.font_size = font_size_in;
    record.root_font_size = root_font_size_in;
}

ContainerFlowable::ContainerFlowable(const ContainerFlowable& source, ChildList new_children)
    : children(std::move(new_children)), layout_cache(source.layout_cache), record_(source.record_) {}

ContainerFlowable& ContainerFlowable::with_role(std::string_view role_text) {
    record_mut().role = shared_role(role_text).storage();
    return *this;
}

ContainerFlowable& ContainerFlowable::set_box_shadows(std::vector<css::CssShadow> shadows) {
    if (!shadows.empty() || record_mut().paint_extras) record_mut().paint_extras.mut().box_shadows = std::move(shadows);
    return *this;
}

ContainerFlowable& ContainerFlowable::set_filter(std::optional<canvas::PaintFilterSpec> spec) {
    record_mut().filter = unless_identity(std::move(spec));
    return *this;
}

ContainerFlowable& ContainerFlowable::set_backdrop_filter(std::optional<canvas::PaintFilterSpec> spec) {
    record_mut().backdrop_filter = unless_identity(std::move(spec));
    return *this;
}

ContainerFlowable& ContainerFlowable::set_background_image(std::optional<CssImage> image) {
    record_mut().background_image = std::move(image);
    std::vector<CssImage> images = single_background_layer_list(record().background_image);
    if (!images.empty() || record_mut().background_layers) record_mut().background_layers.mut().images = std::move(images);
    return *this;
}

ContainerFlowable& ContainerFlowable::set_background_layers(
    std::vector<CssImage> images, std::vector<css::BackgroundPosition> positions,
    std::vector<css::BackgroundSize> sizes, std::vector<css::BackgroundRepeat> repeats,
    std::vector<std::uint8_t> attachments, std::vector<std::uint8_t> origins,
    std::vector<std::uint8_t> clips, std::vector<std::uint8_t> blend_modes) {
    record_mut().background_image = images.empty() ? std::nullopt : std::optional(images.front());
    BackgroundLayers layers{std::move(images),      std::move(positions),   std::move(sizes),
                            std::move(repeats),     std::move(attachments), std::move(blend_modes),
                            std::move(origins),     std::move(clips)};
    if (layers.empty()) {
        record_mut().background_layers.reset();
    } else {
        record_mut().background_layers = std::move(layers);
    }
    return *this;
}

ContainerFlowable ContainerFlowable::clone() const {
    return ContainerFlowable(*this, children);
}

std::unique_ptr<ContainerFlowable> ContainerFlowable::heap_clone() const {
    // Built in place from the prvalue: no temporary record on the stack.
    return std::unique_ptr<ContainerFlowable>(new ContainerFlowable(clone()));
}

ContainerFlowable ContainerFlowable::with_children(ChildList new_children) const {
    ContainerFlowable copy(*this, std::move(new_children));
    copy.reset_layout_cache();
    return copy;
}

void ContainerFlowable::share_element(ContainerFlowable& first, ContainerFlowable& rest) const {
    if (!record().role) return;
    const std::uint64_t key = split_fragment_key(record().fragment_key);
    first.record_mut().fragment_key = key;
    rest.record_mut().fragment_key = key;
}

void ContainerFlowable::reset_layout_cache() { layout_cache.renew(); }

FlowableBox ContainerFlowable::clone_box() const { return std::make_unique<ContainerFlowable>(clone()); }

std::string_view ContainerFlowable::type_name() const {
    return flowable_type_name(FlowableKind::Container);
}

WrapSize ContainerFlowable::wrap(Pt avail_w, Pt avail_h) const {
    return container_layout_entry(*this, avail_w, avail_h)->wrap_size;
}

// As container_wrap_uncached sums it.
Pt ContainerFlowable::wrap_width(Pt avail_w, Pt) const {
    const ContainerBoxMetrics box = resolve_container_box_model(*this, avail_w);
    return pt_sum({box.content_width, box.border.left, box.border.right, box.padding.left, box.padding.right});
}

std::vector<FootnoteEntry> ContainerFlowable::footnotes() const {
    std::shared_ptr<const std::vector<FootnoteEntry>> known;
    {
        std::lock_guard<std::mutex> guard(layout_cache->lock);
        known = layout_cache->footnotes;
    }
    if (!known) {
        // Gathered without the lock, which a child's answer never waits for.
        std::vector<FootnoteEntry> gathered = children.footnotes();
        known = gathered.empty() ? no_footnotes() : std::make_shared<const std::vector<FootnoteEntry>>(std::move(gathered));
        std::lock_guard<std::mutex> guard(layout_cache->lock);
        layout_cache->footnotes = known;
    }
    return clone_footnote_entries(*known);
}

std::optional<FootnoteEntry> ContainerFlowable::first_footnote() const {
    std::optional<ChildList::FirstFootnote> first = children.first_footnote();
    if (!first) return std::nullopt;
    return std::move(first->entry);
}

void ContainerFlowable::drop_own_layouts(std::vector<const Flowable*>& out) const {
    if (ContainerLayoutCache* cache = layout_cache.existing()) {
        std::lock_guard<std::mutex> guard(cache->lock);
        cache->entries.clear();
        cache->any_height.reset();
        cache->box_entries.clear();
    }
    for (const SharedFlowable& child : children) out.push_back(child.get());
}

bool ContainerFlowable::has_auto_height() const { return is_auto_like(record().height); }

bool ContainerFlowable::has_percentage_height() const {
    return needs_percentage_base(record().height) || needs_percentage_base(record().min_height) || needs_percentage_base(record().max_height);
}

std::optional<MarginSet> ContainerFlowable::margins(Pt avail_w) const {
    const auto edge = [&](const CssLength& length) -> std::optional<Pt> {
        if (length.is(CssLength::Kind::Auto)) return std::nullopt;
        return css::resolve_length_to_pt(length, avail_w, record().font_size, record().root_font_size);
    };
    return MarginSet{edge(record().margin[0]), edge(record().margin[1]), edge(record().margin[2]),
                     edge(record().margin[3])};
}

bool ContainerFlowable::is_positioned() const { return record().positioned; }

bool ContainerFlowable::is_caption() const { return record().role && *record().role == "Caption"; }

bool ContainerFlowable::spans_all_columns() const { return record().column_span_all; }

// Kept in the cache: a parent asks each child once per layout, and a child asks its own children
// in turn.
BreakHints ContainerFlowable::break_hints() const {
    {
        std::lock_guard<std::mutex> guard(layout_cache->lock);
        if (layout_cache->break_hints) return *layout_cache->break_hints;
    }
    const BreakHints hints = compute_break_hints();
    std::lock_guard<std::mutex> guard(layout_cache->lock);
    layout_cache->break_hints = hints;
    return hints;
}

// Each child is asked at most once: the literal rule asks the first child twice and, in a chain
// of single-child containers, the calls triple with every level.
BreakHints ContainerFlowable::compute_break_hints() const {
    BreakHints hints = record().own_break_hints;
    const Flowable* first = first_in_flow(children);
    const Flowable* last = last_in_flow(children);
    std::optional<BreakHints> first_hints;
    if (first && (!hints.page_name || hints.break_before == BreakValue::Auto)) {
        first_hints = first->break_hints();
        if (!hints.page_name) hints.page_name = first_hints->page_name;
        if (hints.break_before == BreakValue::Auto) hints.break_before = first_hints->break_before;
    }
    if (hints.break_after != BreakValue::Auto || last == nullptr) return hints;
    const BreakHints last_hints = (last == first && first_hints) ? *first_hints : last->break_hints();
    hints.break_after = last_hints.break_after;
    if (hints.break_after == BreakValue::Auto && last->keeps_trailing_break()) {
        hints.break_after = BreakValue::Page;
    }
    return hints;
}

bool ContainerFlowable::keeps_trailing_break() const {
    const Flowable* last = last_in_flow(children);
    return last != nullptr && last->keeps_trailing_break();
}

bool ContainerFlowable::contains_out_of_flow() const {
    return any_child(children, &Flowable::contains_out_of_flow);
}

bool ContainerFlowable::contains_replaced() const {
    return any_child(children, &Flowable::contains_replaced);
}

bool ContainerFlowable::has_text_decoration() const {
    return any_child(children, &Flowable::has_text_decoration);
}

std::optional<Pt> ContainerFlowable::trailing_letter_spacing() const {
    std::optional<Pt> last;
    for (const SharedFlowable& child : children) {
        if (child->is_out_of_flow() || child->is_running_element_marker()) continue;
        last = child->trailing_letter_spacing();
        if (!last) return std::nullopt;
    }
    return last;
}

std::optional<Pt> ContainerFlowable::single_line_height(Pt avail_w) const {
    if (children.size() != 1) return std::nullopt;
    if (!is_auto_like(record().height) || !is_auto_like(record().min_height) || !is_auto_like(record().max_height)) {
        return std::nullopt;
    }
    const CssLength zero = CssLength::absolute(Pt{});
    for (const auto* edges : {&record().margin, &record().border_widths, &record().padding}) {
        for (const CssLength& length : *edges) {
            if (!(length == zero)) return std::nullopt;
        }
    }
    if (record().background_color || record().background_image || !record().background_layers.value_or_default().images.empty() ||
        !record().extras().box_shadows.empty()) {
        return std::nullopt;
    }
    return children.front()->single_line_height(resolve_container_box_model(*this, avail_w).content_width);
}

bool ContainerFlowable::is_atomic() const {
    // A slice of a box cut by its height goes on being cut as the box was.
    if (children.empty()) return is_definite_height(record().height) && !record().fragmented_flow;
    const Flowable* only = nullptr;
    for (const SharedFlowable& child : children) {
        if (child->is_out_of_flow() || child->is_running_element_marker()) continue;
        if (only != nullptr) return false;
        only = child.get();
    }
    return only != nullptr && only->is_atomic();
}

void ContainerFlowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt) const {
    draw(canvas, x, y, w, h);
}

}  // namespace qm::layout
