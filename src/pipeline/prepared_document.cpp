#include "pipeline/prepared_document.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/font_face_loading.h"
#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "canvas/calc_length.h"
#include "css/media_query.h"
#include "css/page_rules.h"
#include "css/page_style_merge.h"
#include "css/rule_list_parser.h"
#include "paginate/page_template_builder.h"
#include "pipeline/composed_css.h"
#include "base/elapsed_time.h"
#include "story/target_counters.h"
#include "style/css_event_log.h"
#include "style/post_cascade.h"
#include "style/stylesheet_compiler.h"
#include "text/computed_text_style.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pipeline {

namespace {

constexpr std::string_view kDefaultStylesheet = R"css(h1 {
    font-size: 2em;
}
h2 {
    font-size: 1.5em;
}
h3 {
    font-size: 1.17em;
}
h4 {
    font-size: 1em;
}
h5 {
    font-size: 0.83em;
}
h6 {
    font-size: 0.67em;
}
h1, h2, h3, h4, h5, h6 {
    font-weight: bold;
}
pre {
    white-space: pre;
}
/* Code in a line keeps its spaces but wraps at them: unwrapped, a long span ran off the page. */
code, kbd, samp, tt {
    white-space: pre-wrap;
}
span, a, em, strong, i, b, u, small, label {
    display: inline;
}
/* The presentational emphasis of these elements is their meaning. */
b, strong {
    font-weight: bold;
}
i, em {
    font-style: italic;
}
u, ins {
    text-decoration: underline;
}
s, strike, del {
    text-decoration: line-through;
}
sub {
    vertical-align: sub;
    font-size: smaller;
}
sup {
    vertical-align: super;
    font-size: smaller;
}
small {
    font-size: smaller;
}
big {
    font-size: larger;
}
address, cite, dfn, var {
    font-style: italic;
}
mark {
    background-color: yellow;
    color: black;
}
nobr {
    white-space: nowrap;
}
q::before {
    content: open-quote;
}
q::after {
    content: close-quote;
}
code, kbd, samp, tt, pre {
    font-family: monospace;
}
/* HTML's rendering rules for bidirectional text: bdi sets its text apart from the words around
   it, and bdo lays its letters in its own direction. */
bdi {
    unicode-bidi: isolate;
}
bdo {
    unicode-bidi: isolate-override;
}
/* Treat <svg> like a replaced inline element so it participates in inline layout. */
svg {
    display: inline-block;
}
/* Treat <img> like a replaced inline element so it is rendered as an atomic box. */
img {
    display: inline-block;
}
html, body, div, p, section, article, header, footer, aside, nav, main, blockquote, figure, figcaption,
h1, h2, h3, h4, h5, h6, ul, ol, menu, dir, dl, dt, dd, table, thead, tbody, tfoot, tr, td, th, pre, hr, center,
address, form, fieldset, legend, details, summary, hgroup, search, dialog {
    display: block;
}
/* An li is a list item by its display alone (HTML, Rendering, "Lists"): given another display it
   is that box, with no marker. */
li {
    display: list-item;
}
/* The align attribute of images and tables (HTML, Rendering, "Attributes for embedded content
   and images", "Tables"): left and right float them, the other keywords align an image in its line,
   and a centred table takes equal margins. */
img[align=left i], table[align=left i] {
    float: left;
}
img[align=right i], table[align=right i] {
    float: right;
}
img[align=top i] {
    vertical-align: top;
}
img[align=texttop i] {
    vertical-align: text-top;
}
img[align=absmiddle i], img[align=abscenter i] {
    vertical-align: middle;
}
img[align=bottom i], img[align=baseline i] {
    vertical-align: baseline;
}
table[align=center i] {
    margin-left: auto;
    margin-right: auto;
}
/* A closed details element shows its summary alone, and a dialog only while it is open (HTML,
   Rendering, "The details and summary elements", "The dialog element"). Any summary stays: a
   positional selector here would make every document pay for sibling positions. */
details:not([open]) > :not(summary), dialog:not([open]) {
    display: none;
}
center {
    text-align: center;
}
caption {
    display: table-caption;
    text-align: center;
}
td, th {
    display: table-cell;
    padding: 1px;
}
/* Cells are centred in their rows unless told otherwise (HTML, Rendering, "Tables"): a row group
   sets the middle, and a row and its cells take the alignment of what holds them, so a
   vertical-align set on a row group or a row reaches the cells. */
thead, tbody, tfoot, table > tr {
    vertical-align: middle;
}
tr, td, th {
    vertical-align: inherit;
}
th {
    font-weight: bold;
    text-align: center;
}
ul, ol, menu, dir {
    padding-inline-start: 40px;
}
/* Each list opens its own list-item counter, so that a nested list counts apart from the list
   around it and counters(list-item, ".") reads 1.2 (HTML, Rendering, "Lists"). */
ol, ul, menu, dir {
    counter-reset: list-item;
}
/* Markers of nested lists, as HTML's rendering rules give them. */
:where(ol) {
    list-style-type: decimal;
}
:where(ul, menu, dir) {
    list-style-type: disc;
}
:where(ol, ul, menu, dir) :where(ul, menu, dir) {
    list-style-type: circle;
}
:where(ol, ul, menu, dir) :where(ol, ul, menu, dir) :where(ul, menu, dir) {
    list-style-type: square;
}
/* A table's width holds its border and padding (HTML, Rendering, "Tables"): width: 100% with a
   border fills the line instead of running past it. */
table {
    box-sizing: border-box;
    break-inside: avoid;
}
thead {
    break-inside: avoid;
}
/* A thematic break is drawn as a rule (HTML, Rendering, "The hr element"). */
hr {
    color: gray;
    border-style: inset;
    border-width: 1px;
    margin: 0.5em auto;
    overflow: hidden;
}
/* The dir attribute gives its element's direction, as HTML's rendering rules map it; dir="auto"
   takes the direction its text resolves to. */
[dir="rtl" i], [dir="auto" i]:dir(rtl) {
    direction: rtl;
}
[dir="ltr" i], [dir="auto" i]:dir(ltr) {
    direction: ltr;
}
/* What HTML's rendering rules never show (HTML, Rendering, "Hidden elements"): scripts are not
   run and style elements not applied, so their text is no content either. rp stays: without a
   ruby layout its parentheses are what sets an annotation apart from its base. */
[hidden], area, base, basefont, datalist, head, link, meta, noembed, noframes, param, script, style,
template, title {
    display: none;
}
)css";

// The default stylesheet, parsed and compiled once for the process: none of its rules reads the
// page, the media or a font source, so every document can start from the same compilation.
struct DefaultStylesheet {
    style::CompiledStylesheet compiled;
    bool has_print_media_rule = false;
};

const DefaultStylesheet& shared_default_stylesheet() {
    static const DefaultStylesheet sheet = [] {
        std::vector<css::CssRule> rules = css::parse_css_rules_reporting(kDefaultStylesheet, nullptr);
        const bool print = css::has_print_media_rule(rules);
        return DefaultStylesheet{style::compile_default_stylesheet(rules, style::CompileContext{}), print};
    }();
    return sheet;
}

std::string length_text(canvas::Pt length) { return format_fixed_f32(canvas::pt_to_f32(length), 3); }

std::string size_object(engine::PageSize size) {
    return trace::JsonLine().raw("w", length_text(size.width)).raw("h", length_text(size.height)).finish();
}

css::PageStyle& all_pages(css::PageRules& rules) { return rules.styles[static_cast<std::size_t>(css::PagePseudo::None)]; }

bool any_margin_slot(const css::PageStyle& style) {
    return std::any_of(style.margins.begin(), style.margins.end(), [](const css::PageMarginSlot& s) { return s.is_set(); });
}

void clear_margins(css::PageStyles& styles) {
    for (css::PageStyle& style : styles) style.margins = {};
}

void clear_sizes(css::PageStyles& styles) {
    for (css::PageStyle& style : styles) style.size.reset();
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// The rules of a stylesheet, or none for a blank, oversized or rejected text; the errors go to
// the sink. The debug summary counts the parses, which happen once per preparation.
std::vector<css::CssRule> document_rules(std::string_view composed, css::CssEventSink* sink, trace::EventLog* jit) {
    if (is_blank(composed) || composed.size() > css::CSS_MAX_INPUT_BYTES) return {};
    if (jit != nullptr) jit->add_count("css.document_stylesheet_parses", 1);
    return css::parse_css_rules_reporting(composed, sink);
}

paint::EdgeInsets edge_insets(const engine::PageMargins& margins) {
    return {margins.top, margins.right, margins.bottom, margins.left};
}

engine::PageMargins engine_margins(const paint::EdgeInsets& insets) {
    return {insets.top, insets.right, insets.bottom, insets.left};
}

// The text style of a lone html element.

void set_root_text_style(const style::CascadeContext& cascade, PageSetup& setup) {
    css::ElementInfo html;
    html.tag = "html";
    html.is_root = 1;
    const style::ComputedStyle parent = style::root_computed_style(cascade);
    const style::ComputedStyle root = style::resolve_element_style(cascade, html, parent, std::nullopt, {});
    setup.root_text_style = text::text_style_from_computed(root);
    setup.root_line_height = root_line_height(root);
}

void write_cache_hit(const engine::BuiltEngine& built, std::optional<std::size_t> doc_id, std::size_t css_bytes,
                     SteadyClock::time_point start) {
    const double ms = ms_since(start);
    if (built.jit_log) {
        built.jit_log->write_line(trace::JsonLine("jit.css")
                                      .number_or_null("doc_id", doc_id)
                                      .milliseconds("css_ms", ms)
                                      .number("bytes", css_bytes)
                                      .boolean("cache_hit", true)
                                      .finish());
    }
    if (built.perf_log) {
        built.perf_log->log_span("css.cache_lookup", doc_id, ms);
        built.perf_log->log_counts("css.cache", doc_id, {{"hits", 1}, {"misses", 0}});
    }
}

void write_cache_miss(const engine::BuiltEngine& built, std::optional<std::size_t> doc_id, std::size_t composed_bytes,
                      SteadyClock::time_point start) {
    const double ms = ms_since(start);
    if (built.jit_log) {
        built.jit_log->write_line(trace::JsonLine("jit.css")
                                      .number_or_null("doc_id", doc_id)
                                      .milliseconds("css_ms", ms)
                                      .number("bytes", composed_bytes)
                                      .finish());
    }
    if (built.perf_log) {
        built.perf_log->log_span("css.parse", doc_id, ms);
        built.perf_log->log_counts("css.parse", doc_id, {{"bytes", composed_bytes}});
        built.perf_log->log_counts("css.cache", doc_id, {{"hits", 0}, {"misses", 1}});
    }
}

// Page size and margins from the engine and the all-pages @page style; the locks keep the
// engine's. Writes the known-loss, counter and page-setup events. The box itself is decided by
// the page templates' own rule, so the document and its first page cannot disagree.
void settle_page_box(const engine::PdfEngine& engine, std::optional<std::size_t> doc_id, PageSetup& setup) {
    const engine::EngineSettings& settings = engine.built.settings;
    trace::EventLog* jit = engine.built.jit_log.get();
    const bool lock_page_size = settings.lock_page_size;
    const bool lock_margins = settings.lock_margins;
    const css::PageStyle& base = all_pages(setup.page_rules);
    const bool size_present = base.size.has_value();
    const bool margin_present = any_margin_slot(base);

    if (size_present && lock_page_size && jit != nullptr) {
        const engine::PageSize css_size{base.size->first, base.size->second};
        jit->write_line(trace::JsonLine("jit.known_loss")
                            .number_or_null("doc_id", doc_id)
                            .text("code", "PAGE_SIZE_OVERRIDDEN")
                            .raw("runtime", size_object(setup.page_size))
                            .raw("css", size_object(css_size))
                            .finish());
        jit->add_count("jit.known_loss.page_size_overridden", 1);
    }
    if (margin_present && lock_margins && jit != nullptr) jit->add_count("jit.page_margin.css_overridden", 1);
    if (lock_margins) {
        clear_margins(setup.page_rules.styles);
        for (css::NamedPageRules& named : setup.page_rules.named) clear_margins(named.styles);
    }
    // A locked size holds for every page: no :first, :left or named page keeps a size of its own.
    if (lock_page_size) {
        clear_sizes(setup.page_rules.styles);
        for (css::NamedPageRules& named : setup.page_rules.named) clear_sizes(named.styles);
    }

    const paginate::PageBox box = paginate::resolve_page_box(
        base, paginate::PageBox{setup.page_size.width, setup.page_size.height, edge_insets(setup.margins)});
    setup.page_size = {box.width, box.height};
    if (margin_present && !lock_margins) {
        setup.margins = engine_margins(box.margins);
        setup.margin_overrides.clear();
        setup.margin_overrides_repeat_last = false;
    }

    if (jit != nullptr) {
        const engine::PageMargins& m = setup.margins;
        const std::string margins = trace::JsonLine()
                                        .raw("top", length_text(m.top))
                                        .raw("right", length_text(m.right))
                                        .raw("bottom", length_text(m.bottom))
                                        .raw("left", length_text(m.left))
                                        .finish();
        const std::string css_present =
            trace::JsonLine().boolean("size_present", size_present).boolean("margin_present", margin_present).finish();
        jit->write_line(trace::JsonLine("jit.page_setup")
                            .number_or_null("doc_id", doc_id)
                            .raw("page_size", size_object(setup.page_size))
                            .raw("margins", margins)
                            .raw("css", css_present)
                            .finish());
    }

    // The first page is a right page: its size decides the page size of every template.
    if (!lock_page_size && setup.margin_overrides.empty() && css::page_rules_have_content(setup.page_rules)) {
        const paginate::PageBox first = paginate::resolve_page_box(
            paginate::merged_page_style(setup.page_rules, paginate::PageTemplateKind::First, nullptr), box);
        setup.page_size = {first.width, first.height};
    }
}

std::vector<paginate::PageTemplate> page_templates(const PageSetup& setup, const engine::BuiltEngine& built) {
    const paginate::PageTemplateDefaults defaults{setup.page_size.width, setup.page_size.height,
                                                  edge_insets(setup.margins), built.font_registry,
                                                  setup.root_text_style, setup.root_line_height};
    std::map<std::uint32_t, paint::EdgeInsets> margin_overrides;
    for (const auto& [page, margins] : setup.margin_overrides)
        margin_overrides.emplace_hint(margin_overrides.end(), page, edge_insets(margins));
    return paginate::build_page_templates(defaults, margin_overrides, setup.margin_overrides_repeat_last,
                                          setup.page_rules);
}

std::shared_ptr<const PreparedDocument> prepare_uncached(const engine::PdfEngine& engine, std::string_view css,
                                                         std::optional<std::size_t> doc_id, SteadyClock::time_point start) {
    const engine::BuiltEngine& built = engine.built;
    const engine::EngineSettings& settings = built.settings;
    std::optional<style::EventLogCssSink> log_sink;
    if (built.jit_log) log_sink.emplace(*built.jit_log);
    css::CssEventSink* sink = log_sink ? &*log_sink : nullptr;

    const std::string composed = compose_document_css(*built.extra_stylesheet, css);
    std::vector<css::CssRule> rules = document_rules(composed, sink, built.jit_log.get());

    PageSetup setup;
    setup.page_size = settings.page_size;
    setup.margins = settings.page_margin;
    setup.margin_overrides = settings.page_margin_overrides;
    setup.margin_overrides_repeat_last = settings.page_margin_overrides_repeat_last;
    setup.page_rules = css::page_rules_of(rules, std::pair{setup.page_size.width, setup.page_size.height}, sink);
    settle_page_box(engine, doc_id, setup);

    const bool uses_target_counter = ascii_contains_ignoring_case(composed, "target-counter(");
    story::TargetCounterNames target_counters;
    if (uses_target_counter) target_counters = story::target_counter_names(composed);
    if (target_counters.dropped > 0 && built.jit_log) {
        built.jit_log->add_count("jit.known_loss.target_counter_names", target_counters.dropped);
        built.jit_log->write_line(
            trace::JsonLine("jit.known_loss")
                .text("code", "TARGET_COUNTER_NAMES")
                .number("limit", story::kMaxTargetCounterNames)
                .number("dropped", target_counters.dropped)
                .text("message", "target-counter() of counters past the first " +
                                     std::to_string(story::kMaxTargetCounterNames) + " names reads 0")
                .finish());
    }

    const DefaultStylesheet& shared_default = shared_default_stylesheet();
    const bool prefer_print = shared_default.has_print_media_rule || css::has_print_media_rule(rules);
    const assets::AssetFontFaceLoader font_loader(engine.options.bundle_assets, sink);
    style::CompileContext compile;
    compile.event_log = built.jit_log.get();
    compile.environment = css::MediaEnvironment{setup.page_size.width, setup.page_size.height, prefer_print};
    compile.font_loader = &font_loader;
    // An event log reports the default stylesheet's rules with every document's, so it is
    // compiled again for the document.
    std::optional<style::CompiledStylesheet> logged_default;
    if (built.jit_log) {
        std::vector<css::CssRule> default_rules = css::parse_css_rules_reporting(kDefaultStylesheet, sink);
        logged_default = style::compile_default_stylesheet(default_rules, compile);
    }
    std::shared_ptr<const style::CompiledStyles> compiled =
        style::compile_document_styles_from(logged_default ? *logged_default : shared_default.compiled, rules, compile);
    style::attach_margin_counter_styles(setup.page_rules, compiled->stylesheet.counter_styles);

    if (built.jit_log) {
        built.jit_log->write_line(trace::JsonLine("css.flags")
                                      .boolean("has_positional_selectors", compiled->stylesheet.has_positional_selectors)
                                      .boolean("has_sibling_selectors", compiled->stylesheet.has_sibling_selectors)
                                      .finish());
        built.jit_log->write_line(trace::JsonLine("css.media.prefer_print").boolean("enabled", prefer_print).finish());
    }

    // The footnote area is read again with the final page size, which media queries may test.
    const css::PageRules final_rules =
        css::page_rules_of(rules, std::pair{setup.page_size.width, setup.page_size.height}, sink);

    auto styles = std::make_shared<PreparedStyles>(PreparedStyles{
        style::CascadeContext(std::move(compiled), canvas::pt_from_milli(text::kDefaultFontSizeMilli).value,
                              setup.page_size.width, setup.page_size.height, built.font_registry.get(),
                              built.jit_log.get()),
        built.font_registry,
        built.jit_log,
        uses_target_counter,
        setup.page_size,
        final_rules.styles[static_cast<std::size_t>(css::PagePseudo::None)].footnote_area,
        std::move(target_counters.names),
    });
    set_root_text_style(styles->cascade, setup);

    auto templates = std::make_shared<const std::vector<paginate::PageTemplate>>(page_templates(setup, built));
    auto prepared = std::make_shared<const PreparedDocument>(
        PreparedDocument{std::move(styles), std::move(setup), std::move(templates), !is_blank(css)});
    write_cache_miss(built, doc_id, composed.size(), start);
    return prepared;
}

}  // namespace

std::string_view default_stylesheet() { return kDefaultStylesheet; }

std::shared_ptr<const PreparedDocument> prepare_document(const engine::PdfEngine& engine, std::string_view css,
                                                         std::optional<std::size_t> doc_id) {
    const SteadyClock::time_point start = SteadyClock::now();
    engine::CssCache& cache = *engine.built.css_cache;
    const engine::CssCache::Found found = cache.lookup(css);
    if (found.outcome == engine::CssCache::Lookup::Hit) {
        write_cache_hit(engine.built, doc_id, css.size(), start);
        return std::static_pointer_cast<const PreparedDocument>(found.value);
    }
    std::shared_ptr<const PreparedDocument> prepared = prepare_uncached(engine, css, doc_id, start);
    // A bypassed cache stays bypassed: nothing is inserted.
    if (found.outcome == engine::CssCache::Lookup::Miss) cache.insert(css, prepared);
    return prepared;
}

css::NumberOrLength root_line_height(const style::ComputedStyle& root) {
    using Value = css::LineHeightValue;
    using Tag = css::NumberOrLength::Tag;
    const canvas::Pt font_size{root.font_size};
    return std::visit(
        [&](const auto& value) -> css::NumberOrLength {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Value::Number>) {
                return {Tag::Number, canvas::Pt{}, value.factor};
            } else if constexpr (std::is_same_v<T, Value::Length>) {
                return {Tag::Length, value.length, 0.0f};
            } else if constexpr (std::is_same_v<T, Value::FontScale>) {
                return {Tag::Length, canvas::Pt{canvas::i32f32_mul_floor(value.factor, root.font_size)}, 0.0f};
            } else if constexpr (std::is_same_v<T, canvas::LinearLength>) {
                return {Tag::Length, canvas::resolve_calc_length(value, font_size, font_size, {}, {}), 0.0f};
            } else {
                return {};
            }
        },
        root.line_height.value);
}

}  // namespace qm::pipeline
