// Paginates arbitrary stories of test blocks (random heights, cut steps, forced breaks, named
// pages, footnotes with height limits, repeated boxes) through arbitrary templates (kinds, frame
// counts and heights, zero-height frames), then fits the pages and paints the margin pass. Every
// block cuts at whole lines, so each page makes progress and the page count has a bound: a run
// that passes it has looped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "../../tests/cpp/paginate/test_flowables.h"
#include "base/panic.h"
#include "paginate/page_fitting.h"
#include "paginate/pagination.h"

namespace {

using qm::paginate::PageTemplate;
using qm::paginate::PageTemplateKind;
using qm::paginate::test::BlockSpec;
using qm::paginate::test::pts;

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

constexpr std::size_t kMaxFlowables = 200;

qm::layout::BreakValue break_value(std::uint8_t byte) {
    return static_cast<qm::layout::BreakValue>(byte % 14);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    std::vector<PageTemplate> templates;
    const std::size_t template_count = bytes.next() % 5;
    for (std::size_t index = 0; index < template_count; ++index) {
        PageTemplate page;
        page.kind = static_cast<PageTemplateKind>(bytes.next() % 13);
        page.named_page_key = bytes.next() % 3;
        page.name = "T" + std::to_string(index);
        page.page_width = pts(600);
        page.page_height = pts(800);
        const std::size_t frames = bytes.next() % 3;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            page.frames.push_back(qm::canvas::Rect{pts(10), pts(10), pts(500), pts(bytes.next() * 4)});
        }
        page.page_counter_reset = bytes.next() % 2 ? std::optional<std::int32_t>(bytes.next()) : std::nullopt;
        templates.push_back(std::move(page));
    }
    std::vector<qm::layout::FlowableBox> story;
    std::uint64_t page_bound = 2;
    while (!bytes.empty() && story.size() < kMaxFlowables) {
        const std::uint8_t flags = bytes.next();
        BlockSpec spec;
        spec.label = std::to_string(story.size());
        const std::int64_t height = bytes.next() * 5;
        const std::int64_t line = bytes.next() % 40;
        spec.height = pts(height);
        spec.line = pts(line);
        if (flags & 1) spec.hints.break_before = break_value(bytes.next());
        if (flags & 2) spec.hints.break_after = break_value(bytes.next());
        if (flags & 4) spec.hints.page_name = bytes.next() % 3;
        if (flags & 8) spec.hints.break_inside = static_cast<qm::layout::BreakInsideValue>(bytes.next() % 5);
        spec.replaced = (flags & 16) != 0;
        spec.keeps_trailing_break = (flags & 32) != 0;
        if (flags & 64) {
            const std::size_t notes = bytes.next() % 4;
            for (std::size_t note = 0; note < notes; ++note) {
                BlockSpec::Note entry;
                entry.height = pts(bytes.next() * 4);
                if (bytes.next() % 2) entry.area_max_height = pts(bytes.next() * 2);
                entry.display = static_cast<qm::layout::FootnoteDisplay>(bytes.next() % 3);
                entry.policy = static_cast<qm::layout::FootnotePolicy>(bytes.next() % 3);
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
        page_bound += 4 + (line > 0 ? static_cast<std::uint64_t>(height / line) + 1 : 1) +
                      2 * spec.notes.size() + 2;
        story.push_back(std::make_unique<qm::paginate::test::Block>(std::move(spec)));
    }
    qm::paginate::PaginationInput input;
    input.page_templates = templates;
    input.story = std::move(story);
    auto result = qm::paginate::run_pagination(std::move(input));
    if (!result) return 0;
    QM_VERIFY(result->document.pages.size() <= page_bound);
    QM_VERIFY(result->timings.size() == result->document.pages.size());
    qm::paginate::fit_html_pages_to_page_area(result->document);
    qm::paginate::paint_margin_boxes(result->document, templates, result->timings);
    return 0;
}
