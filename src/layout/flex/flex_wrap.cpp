#include "layout/flex/flex_wrap.h"

#include "layout/flex/flex_layout.h"
#include "layout/flex/flex_measure.h"
#include "text/layout_timer.h"
#include "trace/event_log.h"

namespace qm::layout {

namespace {

bool breaks_after(const FlexItem& item) { return forces_page_break(item.child->break_hints().break_after); }
bool breaks_before(const FlexItem& item) { return forces_page_break(item.child->break_hints().break_before); }

// Forced page breaks between consecutive lines of a wrapping row at an unbounded height, one per
// pair at most. An auto-height container's layout holds those lines and their count already.
std::uint64_t forced_breaks_between_lines(const FlexFlowable& flex, const FlexLayout& layout, Pt avail_w) {
    const auto* rows = std::get_if<WrappedRows>(&layout.shape);
    if (!flex.definite_height && rows != nullptr) return rows->forced_breaks();
    const std::vector<FlexLine> lines = flex_measure_items(flex, avail_w, canvas::kPtUnbounded);
    std::uint64_t forced = 0;
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        if (flex_lines_break_between(flex, lines[k], lines[k + 1])) ++forced;
    }
    return forced;
}

// Forced page breaks between consecutive in-flow items of a single-line column.
std::uint64_t forced_breaks_between_items(const FlexFlowable& flex) {
    std::uint64_t forced = 0;
    const FlexItem* previous = nullptr;
    for (const FlexItem& item : flex.items) {
        if (item.child->is_out_of_flow()) continue;
        if (previous && (breaks_after(*previous) || breaks_before(item))) ++forced;
        previous = &item;
    }
    return forced;
}

}  // namespace

WrapSize flex_wrap(const FlexFlowable& flex, Pt avail_w, Pt avail_h) {
    const text::LayoutTimerStart start = text::start_layout_timer();
    if (flex.items.empty()) {
        text::finish_layout_timer("layout.flex.wrap", start);
        return WrapSize{};
    }
    const std::shared_ptr<const FlexLayout> shared = flex_layout_cached(flex, avail_w, avail_h);
    const FlexLayout& layout = *shared;
    Pt height = layout.content_height();
    std::uint64_t forced = 0;
    if (!flex.main_axis_vertical && flex.multi_line) {
        forced = forced_breaks_between_lines(flex, layout, avail_w);
    } else if (flex.main_axis_vertical && !flex.multi_line) {
        forced = forced_breaks_between_items(flex);
    }
    if (forced > 0) {
        const Pt extra = canvas::pt_mul_int(forced_break_page_height(avail_h), static_cast<std::int64_t>(forced));
        height = canvas::pt_add(height, extra);
    }
    if (trace::PerfContext::current() != nullptr) {
        std::vector<trace::CountPair> counts{{"items", flex.items.size()}};
        if (layout.line_count) counts.push_back({"lines", *layout.line_count});
        trace::PerfContext::log_counts("layout.flex.counts", counts);
    }
    text::finish_layout_timer("layout.flex.wrap", start);
    return WrapSize{avail_w, height};
}

}  // namespace qm::layout
