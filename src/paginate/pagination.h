#pragma once
// The pagination driver: flows a story through the page templates' frames, page after page, on
// one canvas, and returns the finished document with a timing record per page.
//
// The driver decides which page and frame come next; place_in_frame decides what happens to a
// flowable in a frame. It owns the flow queue, template selection, named pages, forced breaks
// (with blank pages to reach a left or right page), the boxes repeated on every page or drawn
// on the first page only, carried footnotes and the pagination events.
//
// Pagination always ends: a flowable that overflows a page on which nothing was placed, and a
// split on such a page whose remainder is no smaller than the flowable and keeps all its floats
// (repeated table headers that alone fill the page), end the run with "flowable cannot fit on
// any page"; a forced break before a flowable is taken once, also when the flowable starts over
// in a later frame.
//
// The margin boxes are painted by a separate pass, paint_margin_boxes, once the page area
// fitting pass has run, so that the fitting pass never scales or copies them.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas/display_list.h"
#include "layout/flowable.h"
#include "paginate/page_template.h"

namespace qm::trace {
class EventLog;
}

namespace qm::paginate {

struct PageTiming {
    // From the page's start to its end, in milliseconds.
    double ms = 0.0;
    std::uint32_t page_number = 0;
    // Commands on the page; the margin pass adds its own.
    std::size_t command_count = 0;
    // Flowables drawn on the page: placements and repeated boxes.
    std::uint32_t drawn_count = 0;
    // Recorded as 0.
    std::uint32_t reserved = 0;
};

struct PaginationInput {
    // Written into the "jit.page_break" lines.
    std::optional<std::uint32_t> doc_id;
    std::vector<PageTemplate> page_templates;
    std::vector<layout::FlowableBox> story;
    std::shared_ptr<trace::EventLog> event_log;
    // Off when the pages go only to a writer that writes no structure: the pages then hold no
    // structure tags (see canvas_leave_out_structure_tags), and are otherwise the same.
    bool records_structure_tags = true;
    // On when the pages go to a writer of tagged structure (see canvas_draw_word_spaces).
    bool draws_word_spaces = false;
    // When set and the flow ends in an error, receives the number of pages begun before it
    // stopped: what the failed flow cost.
    std::uint32_t* pages_before_error = nullptr;
};

struct PaginationResult {
    canvas::Document document;
    std::vector<PageTiming> timings;
    double ms_sum = 0.0;
};

// Why a flow could not be paginated.
struct PaginationError {
    enum class Kind : std::uint8_t {
        // The template list is empty, or a page was reached that has no frames.
        NoPageTemplate,
        // The flow cannot go on; the description names the flowable, its size and the frame.
        FlowableTooLarge,
    };
    Kind kind = Kind::NoPageTemplate;
    std::string description;
    friend bool operator==(const PaginationError&, const PaginationError&) = default;
};

[[nodiscard]] Result<PaginationResult, PaginationError> run_pagination(PaginationInput input);

// The template of page `page`: when every template is Positional, the last one whose first page
// is not after `page` (the first one when none); else the named kind for the page's side (First
// for page 1), else the plain Named template of that key; else the plain kind, else Default,
// else the first. `templates` must not be empty.
[[nodiscard]] const PageTemplate& select_page_template(std::span<const PageTemplate> templates,
                                                       std::uint32_t page, bool blank,
                                                       std::optional<std::uint64_t> page_name);

// The margin pass: for every page, its template found by its "qm.page_template" marker (else
// the first template), the CSS page counter advanced by the template's reset and increment,
// and the margin painter run on a canvas of its own with the page's running values. The page
// becomes SaveState, its commands, RestoreState, SaveState, margin commands, RestoreState.
// For tagged output the margin boxes mark themselves as pagination artifacts.
void paint_margin_boxes(canvas::Document& document, std::span<const PageTemplate> templates,
                        std::vector<PageTiming>& timings, bool marks_artifacts = false);

}  // namespace qm::paginate
