#pragma once
// The story the pagination fuzz targets read from their input bytes: test blocks with random
// heights, cut steps, forced breaks, named pages, footnotes with height limits and repeated
// boxes, and the page count no pagination of it can pass. Every block cuts at whole lines, so
// each page makes progress: a run that passes the bound has looped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/cpp/paginate/test_flowables.h"
#include "../input_budget.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "paginate/page_fitting.h"
#include "paginate/pagination.h"

namespace qm::paginate::fuzz {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ >= size_; }
    std::uint8_t next() { return position_ < size_ ? data_[position_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

struct FuzzStory {
    std::vector<layout::FlowableBox> flowables;
    std::uint64_t page_bound = 2;
};

inline constexpr std::size_t kMaxFlowables = 200;

// `page_names` must not be empty; a block with a page name takes one of them.
inline FuzzStory read_story(Bytes& bytes, std::span<const std::uint64_t> page_names) {
    auto break_value = [](std::uint8_t byte) { return static_cast<layout::BreakValue>(byte % 14); };
    FuzzStory story;
    while (!bytes.empty() && story.flowables.size() < kMaxFlowables) {
        const std::uint8_t flags = bytes.next();
        test::BlockSpec spec;
        spec.label = std::to_string(story.flowables.size());
        const std::int64_t height = bytes.next() * 5;
        const std::int64_t line = bytes.next() % 40;
        spec.height = test::pts(height);
        spec.line = test::pts(line);
        if (flags & 1) spec.hints.break_before = break_value(bytes.next());
        if (flags & 2) spec.hints.break_after = break_value(bytes.next());
        if (flags & 4) spec.hints.page_name = page_names[bytes.next() % page_names.size()];
        if (flags & 8) spec.hints.break_inside = static_cast<layout::BreakInsideValue>(bytes.next() % 5);
        spec.replaced = (flags & 16) != 0;
        spec.keeps_trailing_break = (flags & 32) != 0;
        if (flags & 64) {
            const std::size_t notes = bytes.next() % 4;
            for (std::size_t note = 0; note < notes; ++note) {
                test::BlockSpec::Note entry;
                entry.height = test::pts(bytes.next() * 4);
                if (bytes.next() % 2) entry.area_max_height = test::pts(bytes.next() * 2);
                entry.display = static_cast<layout::FootnoteDisplay>(bytes.next() % 3);
                entry.policy = static_cast<layout::FootnotePolicy>(bytes.next() % 3);
                spec.notes.push_back(entry);
            }
        }
        if (flags & 128) {
            spec.fixed = bytes.next() % 2 == 0;
            spec.out_of_flow = !spec.fixed;
            spec.z_index = static_cast<std::int8_t>(bytes.next());
        }
        // Blank pages, a page per cut line (at least one line or the whole block goes on each
        // page), and a page per footnote and its continuation.
        story.page_bound += 4 + (line > 0 ? static_cast<std::uint64_t>(height / line) + 1 : 1) +
                            2 * spec.notes.size() + 2;
        story.flowables.push_back(std::make_unique<test::Block>(std::move(spec)));
    }
    return story;
}

// Paginates the story, checks the page count against its bound, then fits the pages and
// paints the margin pass. A pagination error is an answer too. Everything runs on the calling
// thread: workers drawing and fitting pages beside it bump the same coverage counters, and on a
// machine with idle processors that contention made 743 pages take 1.3 s of user CPU, 0.05 s alone.
inline void paginate_within_bound(const std::vector<PageTemplate>& templates, FuzzStory story) {
    const WorkerCountOverride one_thread(1);
    PaginationInput input;
    input.page_templates = templates;
    input.story = std::move(story.flowables);
    std::uint32_t pages_before_error = 0;
    input.pages_before_error = &pages_before_error;
    auto result = run_pagination(std::move(input));
    // A flow that stops on a box no page holds has paid for the pages before it.
    if (!result) {
        qm::fuzz::budget_pages(pages_before_error);
        return;
    }
    qm::fuzz::budget_pages(result->document.pages.size());
    QM_VERIFY(result->document.pages.size() <= story.page_bound);
    QM_VERIFY(result->timings.size() == result->document.pages.size());
    fit_html_pages_to_page_area(result->document);
    paint_margin_boxes(result->document, templates, result->timings);
}

}  // namespace qm::paginate::fuzz
