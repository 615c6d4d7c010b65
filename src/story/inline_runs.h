#pragma once
// Story items into flowables: each maximal run of inline items becomes one inline-block layout
// that sets them in line boxes; block items stand on their own.

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/pt.h"
#include "layout/inline_layout.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

struct InlineRunOptions {
    bool no_wrap = false;
    // The containing element's text-align.
    layout::InlineTextAlign text_align;
    // The containing element's orphans and widows: anonymous blocks inherit them.
    std::uint32_t orphans = 2;
    std::uint32_t widows = 2;

    // The defaults, with the text-align, orphans and widows of the containing element's style.
    [[nodiscard]] static InlineRunOptions of(const style::ComputedStyle& style);
};

// The alignment as line layout takes it: line layout shifts an item down for a positive shift,
// the story's alignment raises it.
[[nodiscard]] layout::InlineVerticalAlign layout_alignment(const VerticalAlign& va);

// A float: it stands among the lines of the inline content around it.
[[nodiscard]] bool is_float(const layout::Flowable& flowable);
// A block item other than a float: the inline content before and after it are runs of their own.
[[nodiscard]] bool ends_inline_run(const StoryItem& item);
// A line break (a block item): met in a run of inline content it ends a line of the run, not
// the run; one between blocks stays a block of its own, a blank line.
[[nodiscard]] bool is_forced_line_break(const StoryItem& item);
// A collapsible space among inline items.
[[nodiscard]] bool is_inline_space(const StoryItem& item);
// An absolutely positioned box: it keeps its static place among the inline content around it.
[[nodiscard]] bool is_absolutely_positioned(const StoryItem& item);

// Drops a collapsible space that follows another one across the edges of the inline elements
// between them (CSS Text 3 §4.1.1); a float or an absolutely positioned box stands outside the
// text and leaves them adjacent.
class AdjacentSpaceFilter {
public:
    // Whether the next item stays; a space that collapses inside an inline element's edges
    // leaves them in its place.
    [[nodiscard]] bool keeps(StoryItem& item);

private:
    bool after_space_ = false;
};

// Items beside blocks (other than floats) without the white space that begins or ends a run of
// inline content: it goes with the line it would begin or end, and a run of nothing else makes
// no anonymous box (CSS 2.1 §9.2.1.1, §16.6.1). Items with no such block stay as they are.
[[nodiscard]] StoryItems without_spaces_beside_blocks(StoryItems items);

// Block items keep their flowable; a run of inline items (their flex values dropped) becomes
// one InlineBlockLayoutFlowable. The items are consumed.
[[nodiscard]] std::vector<FlowableBox> wrap_inline_runs(StoryItems items, const InlineRunOptions& options = {});

}  // namespace qm::story
