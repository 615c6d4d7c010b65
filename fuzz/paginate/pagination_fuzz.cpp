// Paginates arbitrary stories of test blocks through arbitrary templates (kinds, frame counts
// and heights, zero-height frames), then fits the pages and paints the margin pass, and checks
// that the page count stays within the story's bound.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_story.h"

using qm::paginate::PageTemplate;
using qm::paginate::PageTemplateKind;
using qm::paginate::test::pts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qm::paginate::fuzz::Bytes bytes(data, size);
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
    const std::uint64_t page_names[] = {0, 1, 2};
    qm::paginate::fuzz::paginate_within_bound(templates, qm::paginate::fuzz::read_story(bytes, page_names));
    return 0;
}
