#pragma once
// The canvas work of one page, recorded in the order the pagination driver asks for it and
// replayed later on a canvas of its own, and the drawer that replays finished pages on workers
// while the driver lays out the next ones.
//
// Every page starts from the same canvas: the document's page size, the default graphics state
// and no saved states, stacks or layers, which is how a page drawn after the previous one on one
// canvas starts too. The one count handed out across pages, the sequence of structure elements
// in document order, starts at 0 on each page's canvas; the drawer moves each page's sequences
// on by those its earlier pages took, so the numbers come out as on one canvas.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "paginate/pagination.h"

namespace qm {
class BackgroundTask;
}

namespace qm::paginate {

class PageDrawing {
public:
    using Step = std::function<void(canvas::Canvas&)>;

    // A step owns, or shares, whatever it draws: it runs after the driver has moved on.
    void add(Step step) { steps_.push_back(std::move(step)); }
    void meta(std::string_view key, std::string value);
    void replay(canvas::Canvas& canvas) const;

private:
    std::vector<Step> steps_;
};

// A page's drawing replayed on a canvas of its own.
struct DrawnPage {
    // Absent when the page holds no command.
    std::optional<canvas::Page> page;
    // Before the page was shown, as the timing records it.
    std::size_t command_count = 0;
    // The document-order sequences its structure elements took, from 0.
    std::uint32_t sequences = 0;
};

[[nodiscard]] DrawnPage draw_page(const PageDrawing& drawing, canvas::Size document_page_size,
                                  bool records_structure_tags, bool draws_word_spaces);

// At most this many finished pages are drawn at once beside the driver: enough to keep the
// drawing off its path, few enough that only a handful of pages' flowables wait to be drawn.
inline constexpr std::size_t kPagesDrawnAhead = 4;

// Finished pages drawn in the background and put in page order. With no worker to spare each
// page is drawn as it is handed over, on the calling thread.
class PageDrawer {
public:
    PageDrawer(canvas::Size document_page_size, bool records_structure_tags, bool draws_word_spaces);
    // Waits for the pages in flight; what their drawing threw is dropped.
    ~PageDrawer();
    PageDrawer(const PageDrawer&) = delete;
    PageDrawer& operator=(const PageDrawer&) = delete;

    // Hands over a finished page with its timing (the command count is filled in here). Throws
    // what the drawing of an earlier page threw.
    void add(PageDrawing drawing, PageTiming timing);
    // Every page in order, once the pages in flight are drawn; throws what a drawing threw.
    [[nodiscard]] PaginationResult finish();

private:
    struct InFlight;
    // Puts the oldest page in flight into the document.
    void take_oldest();

    canvas::Size document_page_size_;
    bool records_structure_tags_;
    bool draws_word_spaces_;
    std::size_t ahead_;
    std::uint32_t sequence_base_ = 0;
    PaginationResult result_;
    std::deque<std::unique_ptr<InFlight>> in_flight_;
};

}  // namespace qm::paginate
