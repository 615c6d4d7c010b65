// The element cascade over a document of 4,997 elements (html > body > 45 sections of 10
// articles, each article a heading and a list of five items, three of them with a link) against a generated
// stylesheet: class, id and tag rules, descendant and child selectors, attribute selectors, a
// few :has(), custom properties used through var(), @media blocks and a layer. Every element is
// styled from its parent's style, as the story builders do. Reports microseconds per element.
//
// The rule count is the argument. The second case gives every rule a class that no element
// carries, so that the figure shows what rules that cannot match cost: with the rule index only
// the rules whose rightmost compound has no class or id (the :has() ones here) are tried.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "style/cascade.h"
#include "style/stylesheet_compiler.h"

namespace {

using qm::css::ElementInfo;
using qm::style::ComputedStyle;

constexpr int kSections = 45;
constexpr int kArticles = 10;
constexpr int kItems = 5;

struct Node {
    ElementInfo info;
    std::vector<Node> children;
};

ElementInfo element(std::string tag, std::vector<std::string> classes = {}) {
    ElementInfo e;
    e.tag = std::move(tag);
    e.classes = std::move(classes);
    return e;
}

std::string c(int n) { return "c" + std::to_string(n); }

// html, body and 45 sections of 1 + 10 * (article, heading, list, 5 items, 3 links) elements.
Node document() {
    Node html{element("html"), {}};
    html.info.is_root = 1;
    Node body{element("body"), {}};
    int serial = 0;
    for (int s = 0; s < kSections; ++s) {
        Node section{element("section", {"s" + std::to_string(s % 20), "section"}), {}};
        section.info.id = "sec" + std::to_string(s);
        for (int a = 0; a < kArticles; ++a) {
            Node article{element("article", {c(serial % 97), "card"}), {}};
            article.info.attributes.emplace("data-kind", "k" + std::to_string(a % 7));
            Node heading{element("h2", {c(serial % 89), "title"}), {}};
            article.children.push_back(heading);
            Node list{element("ul", {"items"}), {}};
            for (int i = 0; i < kItems; ++i, ++serial) {
                Node item{element("li", {c(serial % 101), i % 2 ? "odd" : "even"}), {}};
                item.info.child_position = static_cast<std::uint32_t>(i + 1);
                item.info.child_count = kItems;
                if (i % 2 == 0) {
                    Node link{element("a", {c(serial % 53)}), {}};
                    link.info.attributes.emplace("href", i % 4 ? "https://example.test/x" : "#local");
                    item.children.push_back(link);
                }
                list.children.push_back(item);
            }
            article.children.push_back(list);
            std::vector<qm::css::ElementInfo> child_infos;
            for (const Node& child : article.children) child_infos.push_back(child.info);
            article.info.children = std::move(child_infos);
            section.children.push_back(article);
        }
        body.children.push_back(section);
    }
    html.children.push_back(body);
    return html;
}

std::size_t count_elements(const Node& node) {
    std::size_t n = 1;
    for (const Node& child : node.children) n += count_elements(child);
    return n;
}

// `rules` style rules; with `unmatched` every one names a class that no element carries.
std::string stylesheet(int rules, bool unmatched) {
    std::string css = ":root{--gap: 4pt; --brand: #336699; --pad: calc(var(--gap) * 2)} @layer base, theme;";
    for (int i = 0; i < rules; ++i) {
        const std::string cls = unmatched ? "nowhere" + std::to_string(i) : c(i % 101);
        switch (i % 10) {
            case 0: css += "." + cls + "{color: #" + std::to_string(100000 + i) + "; margin-left: " + std::to_string(i % 9) + "pt}"; break;
            case 1: css += ".section ." + cls + "{padding: var(--pad) var(--gap)}"; break;
            case 2: css += "article > ." + cls + "{font-weight: " + std::to_string(100 * (1 + i % 9)) + "}"; break;
            case 3: css += "[data-kind=\"k" + std::to_string(i % 7) + "\"] ." + cls + "{border-bottom: 1pt solid var(--brand)}"; break;
            case 4: css += "li > a." + cls + "[href^=\"https\"]{text-decoration: underline}"; break;
            case 5: css += "@media (min-width: 100pt){." + cls + "{line-height: 1.4}}"; break;
            case 6: css += "#sec" + std::to_string(i % kSections) + " ." + cls + "{--local: " + std::to_string(i) + "pt; width: var(--local)}"; break;
            case 7: css += "@layer theme{ul ." + cls + ":nth-child(2n+1){background: rgba(0, 0, 0, 0.05)}}"; break;
            case 8: css += (i % 100 == 8 ? "article:has(> ." + cls + ")" : "." + cls + ".odd") + std::string("{letter-spacing: .01em}"); break;
            default: css += "@media print{." + cls + "{color: black}} @layer base{." + cls + "{font-size: 1.1em}}"; break;
        }
    }
    return css;
}

void style_tree(const qm::style::CascadeContext& context, const Node& node, const ComputedStyle& parent,
                std::vector<ElementInfo>& ancestors) {
    ComputedStyle style = qm::style::resolve_element_style(context, node.info, parent, std::nullopt, ancestors);
    benchmark::DoNotOptimize(style);
    ancestors.push_back(node.info);
    for (const Node& child : node.children) style_tree(context, child, style, ancestors);
    ancestors.pop_back();
}

void run(benchmark::State& state, bool unmatched) {
    static const Node doc = document();
    const std::size_t elements = count_elements(doc);
    qm::style::CompileContext compile;
    compile.environment.width = qm::canvas::pt_from_f32(612);
    compile.environment.height = qm::canvas::pt_from_f32(792);
    const std::string css = stylesheet(static_cast<int>(state.range(0)), unmatched);
    const qm::style::CascadeContext context(qm::style::compile_document_styles("", css, compile),
                                            qm::canvas::pt_from_f32(12).value, compile.environment.width,
                                            compile.environment.height, nullptr, nullptr);
    const ComputedStyle initial = qm::style::root_computed_style(context);
    std::vector<ElementInfo> ancestors;
    for (auto _ : state) style_tree(context, doc, initial, ancestors);
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["us_per_element"] =
        benchmark::Counter(static_cast<double>(elements),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CascadeDocument(benchmark::State& state) { run(state, false); }
void BM_CascadeUnmatchedRules(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_CascadeDocument)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CascadeUnmatchedRules)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
