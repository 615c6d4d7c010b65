#include "paginate/page_drawing.h"

#include <algorithm>
#include <utility>

#include "base/free_memory.h"
#include "base/numeric.h"
#include "base/parallel.h"
#include "layout/balanced_search.h"
#include "trace/event_log.h"

namespace qm::paginate {

void PageDrawing::meta(std::string_view key, std::string value) {
    add([key = std::string(key), value = std::move(value)](canvas::Canvas& canvas) {
        canvas::canvas_meta(canvas, key, value);
    });
}

void PageDrawing::replay(canvas::Canvas& canvas) const {
    for (const Step& step : steps_) step(canvas);
}

DrawnPage draw_page(const PageDrawing& drawing, canvas::Size document_page_size,
                    bool records_structure_tags, bool draws_word_spaces) {
    canvas::Canvas canvas = canvas::canvas_new(document_page_size.width, document_page_size.height);
    if (!records_structure_tags) canvas::canvas_leave_out_structure_tags(canvas);
    if (draws_word_spaces) canvas::canvas_draw_word_spaces(canvas);
    canvas::canvas_track_document_order(canvas);
    drawing.replay(canvas);
    DrawnPage drawn;
    drawn.sequences = canvas::canvas_next_document_sequence(canvas);
    drawn.command_count = canvas::canvas_command_count(canvas);
    if (drawn.command_count == 0) return drawn;
    canvas::canvas_show_page(canvas);
    drawn.page = std::move(canvas::canvas_into_document(std::move(canvas)).pages.back());
    return drawn;
}

struct PageDrawer::InFlight {
    PageDrawing drawing;
    PageTiming timing;
    DrawnPage drawn;
    // Last, so that it is joined before the drawing it reads goes.
    std::unique_ptr<BackgroundTask> task;
};

PageDrawer::PageDrawer(canvas::Size document_page_size, bool records_structure_tags, bool draws_word_spaces)
    : document_page_size_(document_page_size),
      records_structure_tags_(records_structure_tags),
      draws_word_spaces_(draws_word_spaces),
      ahead_(std::min<std::size_t>(spawn_worker_count() - 1, kPagesDrawnAhead)) {
    result_.document.page_size = document_page_size;
}

PageDrawer::~PageDrawer() = default;

void PageDrawer::add(PageDrawing drawing, PageTiming timing) {
    auto page = std::make_unique<InFlight>();
    page->drawing = std::move(drawing);
    page->timing = timing;
    InFlight& job = *page;
    auto draw = [&job, size = document_page_size_, tags = records_structure_tags_, spaces = draws_word_spaces_] {
        job.drawn = draw_page(job.drawing, size, tags, spaces);
    };
    if (ahead_ == 0) {
        draw();
    } else {
        // The worker measures columns and logs its counts as the driver's thread would.
        const trace::PerfContext::Slot* perf = trace::PerfContext::current();
        job.task = BackgroundTask::start(layout::with_column_search_state(
            [draw, perf_slot = perf ? std::optional(*perf) : std::nullopt] {
                std::optional<trace::PerfContext::Scope> perf_scope;
                if (perf_slot) perf_scope.emplace(perf_slot->doc_id, perf_slot->log);
                draw();
            }));
    }
    in_flight_.push_back(std::move(page));
    while (in_flight_.size() > ahead_) take_oldest();
}

void PageDrawer::take_oldest() {
    std::unique_ptr<InFlight> page = std::move(in_flight_.front());
    in_flight_.pop_front();
    if (page->task) page->task->finish();
    DrawnPage& drawn = page->drawn;
    const std::uint32_t base = sequence_base_;
    sequence_base_ = saturating_add(sequence_base_, drawn.sequences);
    if (!drawn.page) return;
    canvas::shift_document_order(drawn.page->commands, base);
    page->timing.command_count = drawn.command_count;
    result_.timings.push_back(page->timing);
    result_.ms_sum += page->timing.ms;
    // A page drawn on a worker is copied into this thread's heap. The worker's allocations stay
    // in its own malloc arena, which cannot reuse what the story frees here as pagination goes
    // on, so a long document would hold both its story's peak and all its pages.
    if (page->task) result_.document.pages.push_back(*drawn.page);
    else result_.document.pages.push_back(std::move(*drawn.page));
    // The story's flowables go as their pages are drawn, in pieces too small for the page lists
    // that come after them, so the allocator reuses little of them: a long document would hold
    // its story's peak and all its pages besides.
    if (result_.document.pages.size() % kPagesBetweenMemoryReturns == 0) return_free_heap_pages();
}

PaginationResult PageDrawer::finish() {
    while (!in_flight_.empty()) take_oldest();
    return std::move(result_);
}

}  // namespace qm::paginate
