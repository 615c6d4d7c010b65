#include "layout/meta_flowable.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "layout/running_element_marker.h"

namespace qm::layout {

namespace {

constexpr std::string_view kScopeValue = "flowable";

}  // namespace

MetaFlowable::MetaFlowable(FlowableBox inner, std::shared_ptr<const MetadataPairs> entries)
    : ForwardingFlowable(std::move(inner), QuestionSet::all()), entries_(std::move(entries)) {
    QM_VERIFY(entries_ != nullptr);
}

MetaFlowable::MetaFlowable(FlowableBox inner, MetadataPairs entries)
    : MetaFlowable(std::move(inner), std::make_shared<const MetadataPairs>(std::move(entries))) {}

std::string_view MetaFlowable::type_name() const { return flowable_type_name(FlowableKind::Meta); }

FlowableBox MetaFlowable::rewrap(FlowableBox inner) const {
    return std::make_unique<MetaFlowable>(std::move(inner), entries_);
}

FlowableBox MetaFlowable::rewrap_rest(FlowableBox inner) const {
    const auto named_string = [](const auto& entry) { return entry.first.starts_with(kMetaNamedStringPrefix); };
    if (std::none_of(entries_->begin(), entries_->end(), named_string)) return rewrap(std::move(inner));
    MetadataPairs kept;
    std::remove_copy_if(entries_->begin(), entries_->end(), std::back_inserter(kept), named_string);
    // Nothing left to carry: the rest needs no wrapper.
    if (kept.empty()) return inner;
    return std::make_unique<MetaFlowable>(std::move(inner), std::move(kept));
}

WrapSize MetaFlowable::with_minimum_height(WrapSize size) const {
    const bool only_layout_hints = std::all_of(entries_->begin(), entries_->end(), [](const auto& entry) {
        return entry.first == kMetaReadingLayout;
    });
    // A negative height comes from negative margins: raising it would move what follows.
    if (only_layout_hints || size.height != Pt{} || inner().is_out_of_flow()) return size;
    size.height = canvas::pt_from_milli(kMetaMinimumHeightMilli);
    return size;
}

WrapSize MetaFlowable::wrap(Pt avail_w, Pt avail_h) const {
    return with_minimum_height(inner().wrap(avail_w, avail_h));
}

Pt MetaFlowable::wrap_width(Pt avail_w, Pt avail_h) const { return inner().wrap_width(avail_w, avail_h); }

WrapSize MetaFlowable::wrap_stretched(Pt avail_w, Pt avail_h) const {
    return with_minimum_height(inner().wrap_stretched(avail_w, avail_h));
}

WrapSize MetaFlowable::wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const {
    return with_minimum_height(inner().wrap_stretched_with_basis(fill_w, percent_base, avail_h));
}

void MetaFlowable::open_scope(Canvas& canvas) const {
    canvas::canvas_meta(canvas, kMetaDiagScopeBegin, kScopeValue);
    for (const auto& [key, value] : *entries_) canvas::canvas_meta(canvas, key, value);
}

void MetaFlowable::close_scope(Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt avail_h, WrapSize laid_out) const {
    // An owner entry with an empty value is passed over; the first non-empty one counts.
    const bool owned = std::any_of(entries_->begin(), entries_->end(), [](const auto& entry) {
        return entry.first == kMetaOwnerSourceId && !entry.second.empty();
    });
    if (owned && laid_out.width >= Pt{} && laid_out.height >= Pt{}) {
        const Rect box = inner().draw_origin(x, y, avail_w, avail_h, laid_out.width, laid_out.height);
        canvas::canvas_mark_bbox(canvas, box.x, box.y, box.width, box.height);
    }
    canvas::canvas_meta(canvas, kMetaDiagScopeEnd, kScopeValue);
}

void MetaFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    open_scope(canvas);
    inner().draw(canvas, x, y, w, h);
    close_scope(canvas, x, y, w, h, inner().wrap(w, h));
}

void MetaFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    open_scope(canvas);
    inner().draw_stretched_height(canvas, x, y, w, h);
    close_scope(canvas, x, y, w, h, inner().wrap(w, h));
}

void MetaFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const {
    open_scope(canvas);
    inner().draw_stretched(canvas, x, y, w, h, stretch_height);
    close_scope(canvas, x, y, w, h, inner().wrap_stretched(w, h));
}

void MetaFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                             bool stretch_height) const {
    open_scope(canvas);
    inner().draw_stretched_with_basis(canvas, x, y, w, percent_base, h, stretch_height);
    close_scope(canvas, x, y, w, h, inner().wrap_stretched_with_basis(w, percent_base, h));
}

void MetaFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    open_scope(canvas);
    inner().draw_fixed_height(canvas, x, y, w, h);
    close_scope(canvas, x, y, w, h, WrapSize{inner().wrap(w, h).width, h});
}

void MetaFlowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const {
    open_scope(canvas);
    inner().draw_leader(canvas, x, y, w, h, leader_origin);
    close_scope(canvas, x, y, w, h, WrapSize{w, h});
}

MetadataPairs MetaFlowable::metadata() const {
    MetadataPairs merged = inner().metadata();
    for (const auto& pair : *entries_) {
        const auto same_key = std::find_if(merged.begin(), merged.end(),
                                           [&pair](const auto& entry) { return entry.first == pair.first; });
        if (same_key != merged.end()) {
            same_key->second = pair.second;
        } else {
            merged.emplace_back(pair);
        }
    }
    return merged;
}

}  // namespace qm::layout
