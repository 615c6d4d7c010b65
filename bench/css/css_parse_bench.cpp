// Stylesheet parsing and selector matching at document scale: a generated 1 MB stylesheet of
// typical rules, and 10,000 selectors matched against every element of a 10,000-element tree.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "css/rule_list_parser.h"
#include "css/selector_matcher.h"
#include "css/selector_parser.h"

namespace {

using namespace qm::css;

// Deterministic small generator so runs are comparable.
struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t next(std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

std::string generated_stylesheet(std::size_t bytes) {
    static const char* kDeclarations[] = {
        "color: #333",
        "margin: 0 auto 4px",
        "font: 12px/1.4 'Helvetica Neue', Arial, sans-serif",
        "background: url(\"img/bg.png\") no-repeat left top",
        "padding: 2px 4px !important",
        "border-bottom: 1px solid rgba(0, 0, 0, 0.25)",
        "content: counter(page) \" / \" counter(pages)",
        "width: calc(100% - 2em)",
    };
    Lcg rng;
    std::string out;
    out.reserve(bytes + 512);
    std::size_t rule = 0;
    while (out.size() < bytes) {
        const bool in_media = rule % 25 == 0;
        if (in_media) out += "@media print and (min-width: 400px) {\n";
        out += ".c" + std::to_string(rng.next(500)) + " .item > a:hover, #id" + std::to_string(rng.next(100)) +
               " li:nth-child(2n+1), div[data-k=\"v" + std::to_string(rng.next(50)) + "\"] {\n";
        const std::uint32_t count = 2 + rng.next(5);
        for (std::uint32_t i = 0; i < count; ++i) out += std::string("  ") + kDeclarations[rng.next(8)] + ";\n";
        out += "}\n/* rule " + std::to_string(rule) + " */\n";
        if (in_media) out += "}\n";
        ++rule;
    }
    return out;
}

std::vector<std::string> generated_selectors(std::size_t count) {
    Lcg rng;
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string c = std::to_string(rng.next(200));
        switch (rng.next(10)) {
        case 0:
            out.push_back(".c" + c);
            break;
        case 1:
            out.push_back("div.c" + c + " p");
            break;
        case 2:
            out.push_back("ul > li:nth-child(2n+1).c" + c);
            break;
        case 3:
            out.push_back("section .c" + c + " > p:first-child");
            break;
        case 4:
            out.push_back("h1 + p.c" + c);
            break;
        case 5:
            out.push_back("p:not(.c" + c + ")");
            break;
        case 6:
            out.push_back("div.c" + c + ":has(> img)");
            break;
        case 7:
            out.push_back("[data-k=v" + c + "]");
            break;
        case 8:
            out.push_back("#id" + c);
            break;
        default:
            out.push_back("body section div.c" + c + " ~ p");
            break;
        }
    }
    return out;
}

ElementInfo element(const char* tag, Lcg& rng) {
    ElementInfo e;
    e.tag = tag;
    e.classes = {"c" + std::to_string(rng.next(200)), "item"};
    e.attributes = {{"data-k", "v" + std::to_string(rng.next(200))}};
    if (rng.next(20) == 0) e.id = "id" + std::to_string(rng.next(200));
    return e;
}

// html > body > 100 sections, each with 99 children (div holding an img, p, h1, ul), with
// positions and preceding siblings filled: 10,002 elements are matched.
ElementInfo generated_tree() {
    static const char* kTags[] = {"div", "p", "h1", "p", "ul"};
    Lcg rng;
    ElementInfo body = element("body", rng);
    std::vector<ElementInfo> sections;
    for (int s = 0; s < 100; ++s) {
        ElementInfo section = element("section", rng);
        std::vector<ElementInfo> kids;
        for (int k = 0; k < 99; ++k) {
            ElementInfo kid = element(kTags[rng.next(5)], rng);
            if (kid.tag == "div") kid.children = {element("img", rng)};
            kid.child_position = static_cast<std::uint32_t>(k + 1);
            kid.child_count = 99;
            kids.push_back(std::move(kid));
        }
        for (std::size_t k = 1; k < kids.size(); ++k) {
            ElementInfo previous = kids[k - 1];
            previous.children = {};
            kids[k].preceding_siblings = {previous};
        }
        section.children = std::move(kids);
        sections.push_back(std::move(section));
    }
    body.children = std::move(sections);
    ElementInfo html;
    html.tag = "html";
    html.is_root = 1;
    html.children = {body};
    return html;
}

void BM_ParseStylesheet1MB(benchmark::State& state) {
    const std::string css = generated_stylesheet(1 << 20);
    std::size_t rules = 0;
    for (auto _ : state) {
        auto parsed = parse_css_rules(css);
        rules = parsed.value().size();
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * css.size()));
    state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_ParseStylesheet1MB)->Unit(benchmark::kMillisecond);

void BM_ParseSelectors10k(benchmark::State& state) {
    const std::vector<std::string> texts = generated_selectors(10000);
    for (auto _ : state) {
        std::size_t parsed = 0;
        for (const auto& t : texts) parsed += parse_complex_selector(t).has_value() ? 1 : 0;
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseSelectors10k)->Unit(benchmark::kMillisecond);

// Every selector against every element, with the element's ancestor chain: 10^8 tests.
void BM_Match10kSelectorsOn10kElements(benchmark::State& state) {
    std::vector<ComplexSelector> selectors;
    for (const auto& t : generated_selectors(10000)) selectors.push_back(parse_complex_selector(t).value());
    const ElementInfo tree = generated_tree();
    struct Item {
        const ElementInfo* element;
        std::vector<ElementInfo> ancestors;
    };
    std::vector<Item> items;
    std::vector<ElementInfo> chain;
    auto strip = [](const ElementInfo& e) {
        ElementInfo copy = e;
        copy.children = {};
        copy.preceding_siblings = {};
        return copy;
    };
    items.push_back({&tree, {}});
    chain.push_back(strip(tree));
    const ElementInfo& body = tree.children[0];
    items.push_back({&body, chain});
    chain.push_back(strip(body));
    for (const auto& section : body.children) {
        items.push_back({&section, chain});
        chain.push_back(strip(section));
        for (const auto& kid : section.children) items.push_back({&kid, chain});
        chain.pop_back();
    }
    std::size_t matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const auto& item : items)
            for (const auto& selector : selectors)
                matched += match_selector_entry(*item.element, selector, item.ancestors, PseudoElement::None) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["elements"] = static_cast<double>(items.size());
    state.counters["matches"] = static_cast<double>(matched);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items.size() * selectors.size()));
}
BENCHMARK(BM_Match10kSelectorsOn10kElements)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
