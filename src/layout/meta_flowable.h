#pragma once
// MetaFlowable: element content with the ordered metadata entries of the element that produced
// it (owner keys, named strings, the reading-layout hint). Layout sees the content unchanged;
// drawing adds a diagnostics scope, one Meta command per entry and the owner's bounding box;
// every part and copy derived from the content carries the same entries, except that named
// strings stay with the first part of a cut: the element assigns them once, where it starts.

#include <memory>
#include <string_view>

#include "layout/forwarding_flowable.h"

namespace qm::layout {

// The reading-order layout hint: "block" or "inline".
inline constexpr std::string_view kMetaReadingLayout = "qm.reading.layout";
inline constexpr std::string_view kMetaOwnerSourceId = "qm.owner.source_id";
inline constexpr std::string_view kMetaDiagScopeBegin = "__qm_diag_scope_begin";
inline constexpr std::string_view kMetaDiagScopeEnd = "__qm_diag_scope_end";
// The height given to otherwise empty in-flow content that carries metadata: 0.01 pt.
inline constexpr std::int64_t kMetaMinimumHeightMilli = 10;

class MetaFlowable final : public ForwardingFlowable {
public:
    // The entries are shared by every wrapper derived from this one; duplicates may occur.
    MetaFlowable(FlowableBox inner, std::shared_ptr<const MetadataPairs> entries);
    MetaFlowable(FlowableBox inner, MetadataPairs entries);

    const MetadataPairs& entries() const { return *entries_; }

    std::string_view type_name() const override;

    // The inner size; an in-flow height of 0 becomes 0.01 pt unless every entry is a
    // reading-layout hint.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // The minimum height changes no width.
    Pt wrap_width(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const override;

    // Each draw: scope begin, the entries, the inner drawing, the owner box, scope end.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const override;

    // The inner list with the own entries merged in: an own value replaces the first entry of
    // the same key in place, a new key is appended.
    MetadataPairs metadata() const override;

private:
    FlowableBox rewrap(FlowableBox inner) const override;
    FlowableBox rewrap_rest(FlowableBox inner) const override;

    WrapSize with_minimum_height(WrapSize size) const;
    void open_scope(Canvas& canvas) const;
    // Marks the owner box for the laid-out size, then closes the scope.
    void close_scope(Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt avail_h, WrapSize laid_out) const;

    std::shared_ptr<const MetadataPairs> entries_;
};

}  // namespace qm::layout
