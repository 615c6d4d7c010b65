#pragma once
// The two flowables that carry footnotes to pagination: the call a footnote leaves in the text
// (it measures and draws as its call mark, raised, and answers its footnote), and the
// continuation pagination makes for footnotes carried to a later page (no size, no drawing).

#include <vector>

#include "layout/flowable.h"

namespace qm::layout {

class FootnoteCallFlowable final : public Flowable {
public:
    // `call_mark` and `footnote.body` must not be null. A negative `raise` moves the mark up.
    FootnoteCallFlowable(FootnoteEntry footnote, FlowableBox call_mark, Pt raise);

    const FootnoteEntry& footnote() const { return footnote_; }
    const Flowable& call_mark() const { return *call_mark_; }
    Pt raise() const { return raise_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    WrapSize wrap(Pt avail_w, Pt avail_h) const override { return call_mark_->wrap(avail_w, avail_h); }
    // The mark, `raise` lower.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // One entry with a fresh copy of the body on every call.
    std::vector<FootnoteEntry> footnotes() const override;
    std::optional<Pt> natural_width() const override { return call_mark_->natural_width(); }
    std::optional<Pt> min_content_width(Pt avail_w) const override { return call_mark_->min_content_width(avail_w); }
    std::optional<Pt> max_content_width(Pt avail_w) const override { return call_mark_->max_content_width(avail_w); }
    std::optional<Pt> first_baseline(Pt avail_w) const override { return call_mark_->first_baseline(avail_w); }
    std::optional<Pt> last_baseline(Pt avail_w) const override { return call_mark_->last_baseline(avail_w); }
    std::optional<Pt> inline_baseline(Pt avail_w) const override { return call_mark_->inline_baseline(avail_w); }
    std::optional<Pt> x_height(Pt avail_w) const override { return call_mark_->x_height(avail_w); }
    std::optional<FontVerticalMetrics> font_vertical_metrics(Pt avail_w) const override {
        return call_mark_->font_vertical_metrics(avail_w);
    }
    std::optional<Pt> widest_unbreakable_width(Pt avail_w) const override {
        return call_mark_->widest_unbreakable_width(avail_w);
    }
    BreakHints break_hints() const override { return call_mark_->break_hints(); }
    std::string_view type_name() const override;

private:
    FootnoteEntry footnote_;
    FlowableBox call_mark_;
    Pt raise_;
};

class FootnoteContinuationFlowable final : public Flowable {
public:
    // The carried entries in pending order; pagination clears their area limits first.
    explicit FootnoteContinuationFlowable(std::vector<FootnoteEntry> footnotes) : footnotes_(std::move(footnotes)) {}

    const std::vector<FootnoteEntry>& carried() const { return footnotes_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    std::vector<FootnoteEntry> footnotes() const override { return clone_footnote_entries(footnotes_); }
    // A page break before; none after.
    BreakHints break_hints() const override;
    std::string_view type_name() const override;

private:
    std::vector<FootnoteEntry> footnotes_;
};

}  // namespace qm::layout
