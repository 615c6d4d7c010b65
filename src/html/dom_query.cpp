#include "html/dom_query.h"

#include <set>
#include <tuple>
#include <utility>

#include "base/keyword_text.h"
#include "html/tokenizer.h"

namespace qm::html {

namespace {

bool is_query_name_char(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_ascii_whitespace(char c) noexcept { return is_html_whitespace(c); }

// Calls `visit` with each white-space-separated token until it returns true.
template <typename Visit>
bool any_token(std::string_view text, Visit visit) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_ascii_whitespace(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_ascii_whitespace(text[i])) ++i;
        if (i > start && visit(text.substr(start, i - start))) return true;
    }
    return false;
}

bool attribute_test_matches(const DomAttributeTest& test, std::optional<std::string_view> value) {
    if (!value) return false;
    std::string_view v = *value;
    std::string_view t = test.value;
    switch (test.op) {
        case DomAttributeOperator::Exists: return true;
        case DomAttributeOperator::Equals: return v == t;
        case DomAttributeOperator::Includes:
            return any_token(v, [&](std::string_view token) { return token == t; });
        case DomAttributeOperator::DashMatch:
            return v == t || (v.size() > t.size() && v.substr(0, t.size()) == t && v[t.size()] == '-');
        case DomAttributeOperator::Prefix: return v.substr(0, t.size()) == t;
        case DomAttributeOperator::Suffix: return v.size() >= t.size() && v.substr(v.size() - t.size()) == t;
        case DomAttributeOperator::Substring: return t.empty() || v.find(t) != std::string_view::npos;
    }
    return false;
}

bool compound_matches(const Node& node, const DomQueryCompound& compound) {
    if (!node.is_element()) return false;
    if (compound.tag && *compound.tag != "*" && !ascii_equal_ignore_case(node.local_name(), *compound.tag))
        return false;
    if (compound.id && node.attribute("id") != std::optional<std::string_view>(*compound.id)) return false;
    if (!compound.classes.empty()) {
        std::string_view classes = node.attribute("class").value_or(std::string_view());
        for (const std::string& wanted : compound.classes)
            if (!any_token(classes, [&](std::string_view token) { return token == wanted; })) return false;
    }
    for (const DomAttributeTest& test : compound.attributes)
        if (!attribute_test_matches(test, node.attribute(test.name))) return false;
    return true;
}

std::string_view strip_matching_quotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

Result<DomAttributeTest, std::string> parse_attribute_test(std::string_view inner) {
    inner = trim_white_space(inner);
    struct Operator {
        std::string_view text;
        DomAttributeOperator op;
    };
    static constexpr Operator kOperators[] = {
        {"~=", DomAttributeOperator::Includes}, {"|=", DomAttributeOperator::DashMatch},
        {"^=", DomAttributeOperator::Prefix},   {"$=", DomAttributeOperator::Suffix},
        {"*=", DomAttributeOperator::Substring}, {"=", DomAttributeOperator::Equals},
    };
    DomAttributeTest test;
    std::string_view name = inner;
    for (const Operator& candidate : kOperators) {
        std::size_t at = inner.find(candidate.text);
        if (at == std::string_view::npos) continue;
        test.op = candidate.op;
        name = inner.substr(0, at);
        test.value = std::string(strip_matching_quotes(trim_white_space(inner.substr(at + candidate.text.size()))));
        break;
    }
    name = trim_white_space(name);
    if (name.empty()) return make_err(std::string("attribute selector has no name"));
    test.name = ascii_lowercase(name);
    return test;
}

Result<DomQueryCompound, std::string> parse_compound(std::string_view text) {
    DomQueryCompound compound;
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '*' || text[0] == '-' || text[0] == '_' ||
                          (text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) {
        i = 1;
        while (i < text.size() && is_query_name_char(text[i])) ++i;
        compound.tag = ascii_lowercase(text.substr(0, i));
    }
    while (i < text.size()) {
        char c = text[i];
        if (c == '#' || c == '.') {
            std::size_t start = ++i;
            while (i < text.size() && is_query_name_char(text[i])) ++i;
            if (i == start) return make_err(std::string("empty id or class selector"));
            std::string name(text.substr(start, i - start));
            if (c == '#') {
                compound.id = std::move(name);
            } else {
                compound.classes.push_back(std::move(name));
            }
        } else if (c == ':') {
            return make_err(std::string("pseudo-classes are outside QuillMark's DOM query subset"));
        } else if (c == '[') {
            std::size_t j = i + 1;
            char quote = 0;
            while (j < text.size()) {
                char d = text[j];
                if (quote != 0) {
                    if (d == '\\') {
                        j += 2;
                        continue;
                    }
                    if (d == quote) quote = 0;
                } else if (d == '"' || d == '\'') {
                    quote = d;
                } else if (d == ']') {
                    break;
                }
                ++j;
            }
            if (j >= text.size()) return make_err(std::string("unclosed attribute selector"));
            compound.attributes.push_back(TRY(parse_attribute_test(text.substr(i + 1, j - i - 1))));
            i = j + 1;
        } else {
            return make_err(std::string("invalid compound selector"));
        }
    }
    if (!compound.tag && !compound.id && compound.classes.empty() && compound.attributes.empty())
        return make_err(std::string("empty compound selector"));
    return compound;
}

}  // namespace

Result<DomQuerySelector, std::string> parse_dom_query_selector(std::string_view group) {
    if (group.empty()) return make_err(std::string("empty selector group"));
    DomQuerySelector selector;
    bool pending_descendant = false;
    std::size_t compound_start = 0;
    std::size_t compound_end = 0;  // the compound text is group[compound_start, compound_end)
    auto end_compound = [&]() -> Result<Unit, std::string> {
        if (compound_end > compound_start) {
            if (pending_descendant && !selector.compounds.empty() &&
                selector.combinators.size() < selector.compounds.size())
                selector.combinators.push_back(DomQueryCombinator::Descendant);
            selector.compounds.push_back(TRY(parse_compound(group.substr(compound_start, compound_end - compound_start))));
        }
        return Unit{};
    };
    char quote = 0;
    int depth = 0;
    std::size_t i = 0;
    while (i < group.size()) {
        char c = group[i];
        if (quote != 0) {
            if (c == '\\') {
                i = std::min(i + 2, group.size());
            } else {
                if (c == quote) quote = 0;
                ++i;
            }
            compound_end = i;
            continue;
        }
        if (depth > 0) {
            if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            }
            compound_end = ++i;
            continue;
        }
        const bool whitespace = is_ascii_whitespace(c);
        if (!whitespace && c != '+' && c != '>' && c != '~') {
            if (c == '[') ++depth;
            if (compound_end == compound_start) compound_start = i;
            compound_end = ++i;
            continue;
        }
        TRY(end_compound());
        ++i;
        if (whitespace) {
            if (!selector.compounds.empty()) pending_descendant = true;
        } else {
            if (selector.compounds.empty() || selector.combinators.size() >= selector.compounds.size())
                return make_err(std::string("misplaced selector combinator"));
            selector.combinators.push_back(c == '>'   ? DomQueryCombinator::Child
                                           : c == '+' ? DomQueryCombinator::NextSibling
                                                      : DomQueryCombinator::SubsequentSibling);
            pending_descendant = false;
        }
        while (i < group.size() && is_ascii_whitespace(group[i])) ++i;
        compound_start = compound_end = i;
    }
    TRY(end_compound());
    if (selector.compounds.empty() || selector.combinators.size() + 1 != selector.compounds.size())
        return make_err(std::string("incomplete selector"));
    return selector;
}

std::vector<NodeRef> preceding_element_siblings(const NodeRef& node) {
    std::vector<NodeRef> out;
    std::optional<NodeRef> parent = Node::parent(node);
    if (!parent) return out;
    for (const NodeRef& child : Node::children(*parent)) {
        if (child == node) break;
        if (child->is_element()) out.push_back(child);
    }
    return out;
}

bool match_dom_query_compound(const NodeRef& element, const DomQuerySelector& selector, std::size_t index) {
    if (index >= selector.compounds.size() || selector.combinators.size() + 1 != selector.compounds.size())
        return false;
    // The element itself must match its compound: most elements fail here, before any state.
    if (!compound_matches(*element, selector.compounds[index])) return false;
    if (index == 0) return true;
    // Backtracking with an explicit stack of alternatives, so a long selector cannot exhaust
    // the call stack. A state is (node, compound, mode): mode 0 tests the node itself, mode 1
    // tests the node or, failing that, its nearest element ancestors (a descendant
    // combinator). A state already expanded cannot lead anywhere new, which keeps chains of
    // descendant combinators over deep trees from taking exponential time.
    struct State {
        NodeRef node;
        std::size_t compound;
        int mode;
    };
    std::vector<State> pending{{element, index, 0}};
    std::set<std::tuple<const Node*, std::size_t, int>> expanded;
    while (!pending.empty()) {
        State state = std::move(pending.back());
        pending.pop_back();
        if (!expanded.emplace(state.node.get(), state.compound, state.mode).second) continue;
        if (state.mode == 1) {
            // Nearest first: the ancestor search continues only after this node failed.
            std::optional<NodeRef> up = Node::parent(state.node);
            while (up && !(*up)->is_element()) up = Node::parent(*up);
            if (up) pending.push_back(State{std::move(*up), state.compound, 1});
            pending.push_back(State{state.node, state.compound, 0});
            continue;
        }
        const std::size_t i = state.compound;
        if (!compound_matches(*state.node, selector.compounds[i])) continue;
        if (i == 0) return true;
        const std::size_t left = i - 1;
        switch (selector.combinators[left]) {
            case DomQueryCombinator::Child: {
                std::optional<NodeRef> parent = Node::parent(state.node);
                if (parent && (*parent)->is_element()) pending.push_back(State{std::move(*parent), left, 0});
                break;
            }
            case DomQueryCombinator::Descendant: {
                std::optional<NodeRef> up = Node::parent(state.node);
                while (up && !(*up)->is_element()) up = Node::parent(*up);
                if (up) pending.push_back(State{std::move(*up), left, 1});
                break;
            }
            case DomQueryCombinator::NextSibling: {
                std::vector<NodeRef> siblings = preceding_element_siblings(state.node);
                if (!siblings.empty()) pending.push_back(State{std::move(siblings.back()), left, 0});
                break;
            }
            case DomQueryCombinator::SubsequentSibling: {
                // Nearest last, so it is tried first.
                for (NodeRef& sibling : preceding_element_siblings(state.node))
                    pending.push_back(State{std::move(sibling), left, 0});
                break;
            }
        }
    }
    return false;
}

namespace {

// Splits the comma-separated groups and parses each.
Result<std::vector<DomQuerySelector>, std::string> parse_selector_groups(std::string_view selectors) {
    std::vector<std::string_view> groups;
    char quote = 0;
    int depth = 0;
    std::size_t start = 0;
    auto add_group = [&](std::size_t end) {
        std::string_view group = trim_white_space(selectors.substr(start, end - start));
        if (!group.empty()) groups.push_back(group);
    };
    for (std::size_t i = 0; i < selectors.size(); ++i) {
        char c = selectors[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            if (depth > 0) --depth;
        } else if (c == ',' && depth == 0) {
            add_group(i);
            start = i + 1;
        }
    }
    add_group(selectors.size());
    if (groups.empty()) return make_err(std::string("empty selector"));

    std::vector<DomQuerySelector> parsed;
    parsed.reserve(groups.size());
    for (std::string_view group : groups) parsed.push_back(TRY(parse_dom_query_selector(group)));
    return parsed;
}

// The matches among root and its descendants in document order; the first one only when
// `first_only`, which ends the walk there.
Result<std::vector<NodeRef>, std::string> query_selector(const NodeRef& root, std::string_view selectors,
                                                         bool first_only) {
    const std::vector<DomQuerySelector> parsed = TRY(parse_selector_groups(selectors));
    std::vector<NodeRef> matches;
    // True while the walk goes on.
    auto consider = [&](const NodeRef& node) {
        if (!node->is_element()) return true;
        for (const DomQuerySelector& selector : parsed) {
            if (match_dom_query_compound(node, selector, selector.compounds.size() - 1)) {
                matches.push_back(node);
                return !first_only;
            }
        }
        return true;
    };
    if (consider(root)) dom_walk_descendants(root, consider);
    return matches;
}

}  // namespace

Result<std::vector<NodeRef>, std::string> query_selector_all(const NodeRef& root, std::string_view selectors) {
    return query_selector(root, selectors, false);
}

Result<NodeRef, std::string> query_selector_first(const NodeRef& root, std::string_view selectors) {
    std::vector<NodeRef> first = TRY(query_selector(root, selectors, true));
    if (first.empty()) return make_err(std::string("selector matched no elements"));
    return first.front();
}

std::optional<NodeRef> find_element_by_id(const NodeRef& root, std::string_view id) {
    auto matches = [id](const NodeRef& node) { return node->is_element() && node->attribute("id") == id; };
    if (matches(root)) return root;
    std::optional<NodeRef> found;
    dom_walk_descendants(root, [&](const NodeRef& node) {
        if (matches(node)) found = node;
        return !found;
    });
    return found;
}

NodeRef document_root_of(const NodeRef& node) {
    NodeRef root = node;
    while (std::optional<NodeRef> parent = Node::parent(root)) root = std::move(*parent);
    return root;
}

}  // namespace qm::html
