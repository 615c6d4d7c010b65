// Selector text through the complex and compound parsers and the matcher, against a small
// tree with relatives so that combinators and :has() are exercised.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "css/selector_matcher.h"
#include "css/selector_parser.h"

namespace {

using namespace qm::css;

ElementInfo record(const char* tag, std::vector<std::string> classes) {
    ElementInfo e;
    e.tag = tag;
    e.classes = std::move(classes);
    return e;
}

struct Tree {
    ElementInfo element;
    std::vector<ElementInfo> ancestors;
};

const Tree& sample_tree() {
    static const Tree tree = [] {
        Tree t;
        t.ancestors = {record("html", {}), record("body", {"x"}), record("div", {"a"}), record("div", {"b"})};
        t.ancestors[0].is_root = 1;
        ElementInfo e = record("p", {"a"});
        e.id = "main";
        e.attributes = {{"href", "mailto:x"}, {"lang", "en-US"}};
        e.lang = "en-US";
        e.dir = "ltr";
        e.child_position = 3;
        e.child_count = 4;
        e.type_position = 2;
        e.type_count = 2;
        ElementInfo h1 = record("h1", {});
        ElementInfo p0 = record("p", {"a"});
        p0.preceding_siblings = {h1};
        e.preceding_siblings = {h1, p0};
        ElementInfo img = record("img", {});
        ElementInfo span = record("span", {"b"});
        span.children = {img};
        e.children = {span, record("em", {})};
        e.following_siblings = {record("ul", {})};
        t.element = std::move(e);
        return t;
    }();
    return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Tree& tree = sample_tree();
    for (const auto& selector : parse_selector_list(text)) {
        for (std::uint8_t mode = 0; mode < 8; ++mode)
            (void)match_selector_entry(tree.element, selector, tree.ancestors, static_cast<PseudoElement>(mode));
        (void)selector_is_positional(selector);
        (void)selector_needs_relatives(selector);
    }
    if (auto compound = parse_compound_selector(text))
        (void)match_selector_compound(*compound, tree.element, PseudoElement::None);
    if (auto relative = parse_relative_selector(text)) (void)match_selector_combinator(*relative, tree.element);
    (void)parse_anb(text);
    (void)parse_nth_expression(text);
    return 0;
}
