// HTML and CSS text into a story: any bytes (the CSS before the first NUL byte, the HTML after it)
// build a story that dumps, measures at a page width and tears down, never a crash or a panic.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "layout/flowable_dump.h"
#include "story/story_builder.h"
#include "story/standalone_styles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view css = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view html = split == std::string_view::npos ? input : input.substr(split + 1);

    const qm::story::StandaloneStyles styles(css);
    const qm::story::Story story = qm::story::parse_html_and_build_story(html, styles.inputs());
    // A dump indents by depth: keep it to small inputs.
    if (size < 2048) (void)qm::layout::dump(story);
    if (size < 4096)
        for (const qm::layout::FlowableBox& flowable : story)
            (void)flowable->wrap(qm::canvas::pt_from_milli(451000), qm::canvas::pt_from_milli(698000));
    return 0;
}
