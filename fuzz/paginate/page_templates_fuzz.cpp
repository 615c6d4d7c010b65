// Builds page templates from arbitrary @page CSS (the input up to its first zero byte) and
// paginates a story of test blocks read from the rest through them: named pages of the CSS,
// sizes, margins (percentages and negative ones included), bleed and marks, margin boxes and
// their content, per-page margins. Then fits the pages and paints the margin boxes, and checks
// that the page count stays within the story's bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "css/page_rules.h"
#include "fuzz_story.h"
#include "paginate/page_template_builder.h"

using qm::paginate::test::pts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t css_end = std::min(input.find('\0'), input.size());
    const qm::css::PageRules rules =
        qm::css::parse_page_rules(input.substr(0, css_end), std::pair(pts(595), pts(842)), nullptr);
    const std::size_t story_start = std::min(css_end + 1, size);
    qm::paginate::fuzz::Bytes bytes(data + story_start, size - story_start);

    std::map<std::uint32_t, qm::paint::EdgeInsets> overrides;
    const std::uint8_t per_page = bytes.next();
    if (per_page % 4 == 1) overrides[per_page / 4 + 1] = qm::paint::EdgeInsets{pts(10), pts(10), pts(10), pts(10)};
    qm::paginate::PageTemplateDefaults defaults;
    defaults.page_width = pts(595);
    defaults.page_height = pts(842);
    defaults.margins = {pts(36), pts(36), pts(36), pts(36)};
    const std::vector<qm::paginate::PageTemplate> templates =
        qm::paginate::build_page_templates(defaults, overrides, (per_page & 128) != 0, rules);
    QM_VERIFY(!templates.empty());

    std::vector<std::uint64_t> page_names = {0};
    for (const qm::css::NamedPageRules& named : rules.named) page_names.push_back(named.hash);
    qm::paginate::fuzz::paginate_within_bound(templates, qm::paginate::fuzz::read_story(bytes, page_names));
    return 0;
}
