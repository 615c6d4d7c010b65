#pragma once
// LeaderFlowable: repeated text (dots, as a rule) that fills the free width of its line. It
// measures as zero width; inline layout shares the line's free width among its leaders and
// draws each with the line's left edge as origin, so the copies sit on a grid from that origin
// and the leaders of different lines line up.

#include <cstdint>
#include <memory>
#include <string>

#include "fonts/registry.h"
#include "layout/flowable.h"
#include "layout/paragraph_flowable.h"
#include "text/paragraph_style.h"

namespace qm::layout {

// Where and how many copies a leader draws: a drawn x and width in milli-points.
struct LeaderCopies {
    std::int64_t x_milli = 0;
    std::int64_t width_milli = 0;
    std::uint64_t count = 0;
    friend bool operator==(const LeaderCopies&, const LeaderCopies&) = default;
};

// Copies of a pattern `pattern_milli` wide (below 1 counting 1) drawn from x over `width`, on
// the grid of multiples of the pattern from `origin`: one copy fewer than fit, started at the
// first grid point at or after x, and one copy at x when fewer than two fit. The count is
// capped at 65,536 and at 65,536 bytes of repeated text (`text_bytes` per copy).
[[nodiscard]] LeaderCopies leader_copies(std::int64_t pattern_milli, std::int64_t x_milli, std::int64_t width_milli,
                                         std::int64_t origin_milli, std::size_t text_bytes);

class LeaderFlowable final : public Flowable {
public:
    LeaderFlowable(text::ParagraphStyle style, BreakHints break_hints, std::string text,
                   std::shared_ptr<const fonts::FontRegistry> registry, Pt text_adjust);

    const std::string& text() const { return text_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    // Width 0, one line of the leader's style.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override { draw_leader(canvas, x, y, w, h, x); }
    std::optional<Pt> natural_width() const override { return Pt{}; }
    bool is_leader() const override { return true; }
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const override;
    // The answers of one copy of the text set as a paragraph.
    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<Pt> last_baseline(Pt avail_w) const override { return first_baseline(avail_w); }
    std::optional<Pt> inline_baseline(Pt avail_w) const override;
    std::optional<Pt> x_height(Pt avail_w) const override;
    std::optional<FontVerticalMetrics> font_vertical_metrics(Pt avail_w) const override;
    BreakHints break_hints() const override { return break_hints_; }
    std::string_view type_name() const override;

private:
    // The text set in the leader's style, on one line, with its break hints and registry.
    text::Paragraph paragraph_of(std::string text) const;
    ParagraphFlowable one_copy() const;

    text::ParagraphStyle style_;
    BreakHints break_hints_;
    std::string text_;
    std::shared_ptr<const fonts::FontRegistry> registry_;
    // Handed to every paragraph the leader builds (where its decorations are drawn).
    Pt text_adjust_;
};

}  // namespace qm::layout
