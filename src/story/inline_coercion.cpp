#include "story/inline_coercion.h"

#include <algorithm>

#include "layout/css_line_box_flowables.h"
#include "layout/paragraph_flowable.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"
#include "story/text_runs.h"

namespace qm::story {
namespace {

bool off_pixel_grid(canvas::Pt length) { return canvas::pt_to_milli(length) % 750 != 0; }

}  // namespace

StoryItems coerce_inline_items(StoryItems items, VerticalAlign block_alignment, const style::ComputedStyle& style,
                               const BuildEnv& env, bool line_boxes) {
    // A lowered item off the pixel grid draws the line boxes as they are, without snapping.
    bool lowered_off_grid = false;
    bool bottom_aligned = false;
    for (const StoryItem& item : items) {
        if (!item.is_inline()) continue;
        const VerticalAlign& va = item.vertical_align;
        if (va.kind == VerticalAlignKind::BaselineShift && va.shift < canvas::Pt{} && off_pixel_grid(va.shift))
            lowered_off_grid = true;
        if (va.kind == VerticalAlignKind::Bottom) bottom_aligned = true;
    }
    lowered_off_grid = line_boxes && lowered_off_grid;
    const bool round_baselines =
        line_boxes && !lowered_off_grid && off_pixel_grid(run_text_style(style).line_height) && bottom_aligned;
    const layout::LineBoxFlags flags{round_baselines, lowered_off_grid};
    auto line_box = [&](FlowableBox inner) -> FlowableBox {
        return std::make_unique<layout::CssLineBoxFlowable>(std::move(inner), flags);
    };
    auto strut = [&] {
        FlowableBox paragraph = strut_paragraph(style, env);
        StoryItem item = StoryItem::inline_item(line_boxes ? line_box(std::move(paragraph)) : std::move(paragraph), {});
        item.box.flex_shrink = 0.0f;
        return item;
    };

    StoryItems out;
    out.reserve(items.size() * 2 + 1);
    out.push_back(strut());
    // Where the inline content after the last float that opened it starts: the strut.
    std::size_t segment_start = 0;
    // Whether the inline content since segment_start holds nothing but white space.
    const auto blank_segment = [&] {
        return std::all_of(out.begin() + static_cast<std::ptrdiff_t>(segment_start + 1), out.end(),
                           [](const StoryItem& item) { return item.box.flowable->is_collapsible_space(); });
    };
    const auto drop_blank_segment = [&] {
        if (blank_segment()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(segment_start), out.end());
    };
    bool floats = false;
    // Nothing but floats since the run began or its last line break: a space here would open a
    // line, where it is removed, also after elements with nothing in them.
    bool line_start = true;
    AdjacentSpaceFilter spaces;
    for (std::size_t i = 0; i < items.size(); ++i) {
        StoryItem item = std::move(items[i]);
        if (!spaces.keeps(item)) continue;
        if (is_inline_space(item)) {
            if (line_start) continue;
        } else if (item.is_inline() || !is_float(*item.box.flowable)) {
            line_start = is_forced_line_break(item);
        }
        if (!item.is_inline() && is_float(*item.box.flowable)) {
            // A float met among the inline content stays there: the line it is met in places it
            // (CSS 2.1 §9.5). One before any content stays a block that the lines go around.
            if (!blank_segment()) {
                out.push_back(std::move(item));
                continue;
            }
            drop_blank_segment();
            out.push_back(std::move(item));
            segment_start = out.size();
            out.push_back(strut());
            floats = true;
            continue;
        }
        const bool forced_break = is_forced_line_break(item);
        if (!item.is_inline()) {
            item.kind = StoryItem::Kind::Inline;
            item.vertical_align = block_alignment;
        }
        if (forced_break) {
            out.push_back(std::move(item));
            // The spaces after it would open the next line, where they are removed (CSS 2.1 §16.6.1).
            while (i + 1 < items.size() && is_inline_space(items[i + 1])) ++i;
            if (i + 1 < items.size()) out.push_back(strut());
            continue;
        }
        if (line_boxes) item.box.flowable = line_box(std::move(item.box.flowable));
        out.push_back(std::move(item));
    }
    if (floats) drop_blank_segment();
    return out;
}

StoryItems coerce_block_content(StoryItems items, bool inline_only, VerticalAlign block_alignment,
                                const style::ComputedStyle& style, const BuildEnv& env, bool line_boxes) {
    if (inline_only) return coerce_inline_items(std::move(items), block_alignment, style, env, line_boxes);
    // Inline content alone keeps its lines as they are; floats among it, as blocks, make it a run.
    if (std::all_of(items.begin(), items.end(), [](const StoryItem& item) { return item.is_inline(); })) return items;
    items = without_spaces_beside_blocks(std::move(items));
    StoryItems out;
    out.reserve(items.size());
    StoryItems run;
    const auto close_run = [&] {
        const bool has_inline = std::any_of(run.begin(), run.end(), [](const StoryItem& item) { return item.is_inline(); });
        if (has_inline) run = coerce_inline_items(std::move(run), block_alignment, style, env, line_boxes);
        for (StoryItem& item : run) out.push_back(std::move(item));
        run.clear();
    };
    for (StoryItem& item : items) {
        if (!ends_inline_run(item) || is_forced_line_break(item)) {
            run.push_back(std::move(item));
            continue;
        }
        close_run();
        out.push_back(std::move(item));
    }
    close_run();
    return out;
}

}  // namespace qm::story
