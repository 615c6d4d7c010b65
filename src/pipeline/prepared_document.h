#pragma once
// Document preparation: everything a render needs from the CSS alone, before any HTML is read —
// the page size and margins, the compiled default and document stylesheets with their rule
// indexes, the root text style and the page setup the page templates are built from. The result
// depends only on the engine and the CSS text, so each engine caches it by the exact CSS text.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/page_style.h"
#include "engine/engine_build.h"
#include "paginate/page_template.h"
#include "style/cascade.h"
#include "text/paragraph_style.h"

namespace qm::pipeline {

// The stylesheet compiled ahead of every document stylesheet.
[[nodiscard]] std::string_view default_stylesheet();

// The compiled styles of one CSS text with what every element's cascade reads; immutable and
// shared between the cache, the renders and their threads.
struct PreparedStyles {
    // The compiled stylesheets, the default font size, the page as the viewport, the engine's
    // fonts and JIT log. The registry and the log are kept alive by the handles below.
    style::CascadeContext cascade;
    std::shared_ptr<const fonts::FontRegistry> font_registry;
    std::shared_ptr<trace::EventLog> jit_log;
    // The composed CSS names target-counter( (in any letter case).
    bool uses_target_counter = false;
    engine::PageSize page_size;
    // The footnote area of the all-pages @page style, read with the final page size.
    css::FootnoteAreaStyle footnote_area;
    // The counters other than page that the composed CSS's target-counter() calls name.
    std::vector<std::string> target_counter_names;

    [[nodiscard]] const style::CompiledStyles& compiled() const { return cascade.styles(); }
};

// What the page templates are built from.
struct PageSetup {
    engine::PageSize page_size;
    engine::PageMargins margins;
    // The engine's per-page margins, emptied when the CSS gives the margins.
    std::map<std::uint32_t, engine::PageMargins> margin_overrides;
    // The largest page's overrides repeat on every later page.
    bool margin_overrides_repeat_last = false;
    // The @page rules; with the margins locked, no style carries a margin.
    css::PageRules page_rules;
    // The text style pages and margin boxes start from: the root element's text style and the
    // line height it was made from (see root_line_height).
    text::ParagraphStyle root_text_style;
    css::NumberOrLength root_line_height;
};

struct PreparedDocument {
    std::shared_ptr<const PreparedStyles> styles;
    PageSetup page_setup;
    // Built from the page setup; copied per render, sharing their painters.
    std::shared_ptr<const std::vector<paginate::PageTemplate>> page_templates;
    // The call passed CSS that is not blank.
    bool caller_css = false;
};

// Prepares the CSS for the engine, or returns the engine's cached result for the same text.
// `doc_id` only labels the events (null when absent). Never fails: unparsable, blank or
// oversized CSS contributes no rules.
[[nodiscard]] std::shared_ptr<const PreparedDocument> prepare_document(const engine::PdfEngine& engine,
                                                                       std::string_view css,
                                                                       std::optional<std::size_t> doc_id);


// The root line height as pages read it: normal is Unset; a number stays a factor; lengths,
// percentages and calc() become a length.
[[nodiscard]] css::NumberOrLength root_line_height(const style::ComputedStyle& root);

}  // namespace qm::pipeline
