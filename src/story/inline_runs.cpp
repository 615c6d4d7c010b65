#include "story/inline_runs.h"

#include "layout/inline_block_layout_flowable.h"

namespace qm::story {

layout::InlineVerticalAlign layout_alignment(const VerticalAlign& va) {
    return {static_cast<layout::InlineAlignKind>(static_cast<std::uint8_t>(va.kind)), canvas::pt_neg(va.shift)};
}

std::vector<FlowableBox> wrap_inline_runs(StoryItems items, const InlineRunOptions& options) {
    std::vector<FlowableBox> out;
    std::vector<layout::InlineItem> run;
    auto close_run = [&] {
        if (run.empty()) return;
        layout::InlineRun inline_run;
        inline_run.items = std::move(run);
        inline_run.text_align = options.text_align;
        inline_run.min_line_height = options.strut_height;
        inline_run.no_wrap = options.no_wrap;
        inline_run.snap_to_css_pixels = options.not_mixed;
        out.push_back(std::make_unique<layout::InlineBlockLayoutFlowable>(std::move(inline_run)));
        run.clear();
    };
    for (StoryItem& item : items) {
        if (item.is_inline()) {
            run.push_back(layout::InlineItem{std::move(item.box.flowable), layout_alignment(item.vertical_align)});
            continue;
        }
        close_run();
        out.push_back(std::move(item.box.flowable));
    }
    close_run();
    return out;
}

}  // namespace qm::story
