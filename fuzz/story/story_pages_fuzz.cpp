// HTML and CSS text onto pages, the way a render takes them: any bytes (the CSS before the first
// NUL byte, the HTML after it) are prepared as the document CSS of a default engine (its @page
// rules, margin boxes and page set-up included), built into a story, flowed through the page
// templates and drawn page by page onto the recording canvas, then fitted to the page areas and
// given their margin boxes. A pagination error is an answer; a crash, a hang or a panic is not.
// Everything runs on the calling thread: handing each page to a worker and copying it back cost
// a fifth of the inputs a second on a busy machine, and the layout an input reaches is the same.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "../input_budget.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "engine/engine_build.h"
#include "paginate/page_fitting.h"
#include "paginate/pagination.h"
#include "pipeline/prepared_document.h"
#include "story/story_builder.h"

namespace {

const qm::engine::PdfEngine& default_engine() {
    static const qm::engine::PdfEngine engine = [] {
        auto made = qm::engine::new_pdf_engine({});
        QM_VERIFY(made.is_ok());
        return std::move(made).value();
    }();
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qm::WorkerCountOverride one_thread(1);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view css = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view html = split == std::string_view::npos ? input : input.substr(split + 1);

    const auto prepared = qm::pipeline::prepare_document(default_engine(), css, std::nullopt);

    qm::story::BuildInputs inputs;
    inputs.cascade = &prepared->styles->cascade;
    inputs.fonts = prepared->styles->font_registry;

    const std::vector<qm::paginate::PageTemplate>& templates = *prepared->page_templates;
    qm::paginate::PaginationInput pagination;
    pagination.page_templates = templates;
    pagination.story = qm::story::parse_html_and_build_story(html, inputs);

    std::uint32_t pages_before_error = 0;
    pagination.pages_before_error = &pages_before_error;
    auto result = qm::paginate::run_pagination(std::move(pagination));
    // A page of text inside boxes nested up to the story's nesting limit (each level split and
    // drawn on every page) costs up to 10 ms in a sanitizer build, ten times what the budget gives
    // a page of the pagination targets' fixed boxes; a flow that stops on a box no page holds has
    // paid for the pages before it.
    constexpr std::uint64_t kStoryPageWeight = 10;
    if (!result) {
        qm::fuzz::budget_pages(kStoryPageWeight * pages_before_error);
        return 0;
    }
    qm::fuzz::budget_pages(kStoryPageWeight * result->document.pages.size());
    QM_VERIFY(result->timings.size() == result->document.pages.size());
    qm::paginate::fit_html_pages_to_page_area(result->document);
    qm::paginate::paint_margin_boxes(result->document, templates, result->timings);
    return 0;
}
