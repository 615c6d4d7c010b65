#include "css/selector_matcher.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "css/scanner.h"

namespace qm::css {

namespace {

struct MemoKey {
    const void* what;
    const void* where;
    friend bool operator==(const MemoKey&, const MemoKey&) = default;
};

struct MemoKeyHash {
    std::size_t operator()(const MemoKey& key) const noexcept {
        const auto a = reinterpret_cast<std::uintptr_t>(key.what);
        const auto b = reinterpret_cast<std::uintptr_t>(key.where);
        return std::hash<std::uintptr_t>{}(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};

// Results that cannot change during one top-level match: the records and selectors are
// immutable, so a (selector part, record) pair always gives the same answer. Memoising them
// keeps :has() and nested :has() polynomial on hostile input; the maps allocate only once used.
struct MatchContext {
    std::unordered_map<MemoKey, bool, MemoKeyHash> compound_memo;  // compounds holding lists, request 0
    std::unordered_map<MemoKey, bool, MemoKeyHash> relative_memo;  // :has() items per anchor
    std::uint32_t has_depth = 0;  // inside a :has() search, where the same tests recur
};

bool compound_matches(MatchContext& ctx, const CompoundSelector& compound, const ElementInfo& element,
                      PseudoElement mode);
bool relative_matches(MatchContext& ctx, const RelativeSelector& relative, const ElementInfo& element);

bool folded_equal(std::string_view element_value, std::string_view selector_value) {
    return eq_ignore_ascii_case(element_value, selector_value);
}

bool attribute_holds(const AttributeSelector& sel, std::string_view v) {
    if (sel.op == AttributeOperator::Exists) return true;
    if (!sel.value) return false;
    std::string_view want = *sel.value;
    std::string v_folded, want_folded;
    if (sel.case_insensitive != 0) {
        v_folded = ascii_lowercase(v);
        want_folded = ascii_lowercase(want);
        v = v_folded;
        want = want_folded;
    }
    switch (sel.op) {
    case AttributeOperator::Equals:
        return v == want;
    case AttributeOperator::Includes: {
        if (want.empty()) return false;
        std::string_view rest = v;
        while (!rest.empty()) {
            rest = trim_unicode_start(rest);
            std::size_t end = 0;
            while (end < rest.size() && leading_unicode_space(rest.substr(end)) == 0) end += utf8_char_len(rest, end);
            if (rest.substr(0, end) == want) return true;
            rest.remove_prefix(end);
        }
        return false;
    }
    case AttributeOperator::DashMatch:
        return v == want || (v.size() > want.size() && v.starts_with(want) && v[want.size()] == '-');
    // An empty prefix, suffix or substring represents nothing (Selectors 4 §6.2).
    case AttributeOperator::Prefix:
        return !want.empty() && v.starts_with(want);
    case AttributeOperator::Suffix:
        return !want.empty() && v.ends_with(want);
    case AttributeOperator::Substring:
        return !want.empty() && v.find(want) != std::string_view::npos;
    case AttributeOperator::Exists:
        return true;
    }
    return false;
}

bool any_compound_matches(MatchContext& ctx, const std::vector<CompoundSelector>& list, const ElementInfo& element,
                          PseudoElement mode) {
    for (const auto& c : list)
        if (compound_matches(ctx, c, element, mode)) return true;
    return false;
}

PseudoElement pseudo_element_of(PseudoKind kind) {
    return static_cast<PseudoElement>(static_cast<std::uint8_t>(kind) - static_cast<std::uint8_t>(PseudoKind::Before) + 1);
}

bool pseudo_holds(MatchContext& ctx, const PseudoClass& p, const ElementInfo& e, PseudoElement mode) {
    switch (p.kind) {
    case PseudoKind::Root:
    case PseudoKind::Scope:
        return e.is_root != 0;
    case PseudoKind::Empty:
        return e.is_empty != 0;
    case PseudoKind::Defined:
        return e.is_defined != 0;
    case PseudoKind::Dir:
        return e.dir && eq_ignore_ascii_case(*e.dir, p.text);
    case PseudoKind::Lang:
        return e.lang && lang_range_matches(p.text, *e.lang);
    case PseudoKind::FirstChild:
        return e.child_position == 1;
    case PseudoKind::LastChild:
        return e.child_position == e.child_count;
    case PseudoKind::OnlyChild:
        return e.child_count == 1;
    case PseudoKind::FirstOfType:
        return e.type_position == 1;
    case PseudoKind::LastOfType:
        return e.type_position == e.type_count;
    case PseudoKind::OnlyOfType:
        return e.type_count == 1;
    case PseudoKind::NthChildEven:
        return e.child_position % 2 == 0;
    case PseudoKind::NthChildOdd:
        return e.child_position % 2 == 1;
    case PseudoKind::NthChildIndex:
        return e.child_position == p.index;
    case PseudoKind::NthChild:
        return anb_matches(p.anb, e.child_position);
    case PseudoKind::NthChildOf: {
        if (!any_compound_matches(ctx, p.list, e, PseudoElement::None)) return false;
        std::int64_t count = 0;
        for (const auto& sibling : e.preceding_siblings)
            if (any_compound_matches(ctx, p.list, sibling, PseudoElement::None)) ++count;
        return anb_matches(p.anb, count + 1);
    }
    case PseudoKind::NthLastChild:
        return anb_matches(p.anb, std::int64_t{e.child_count} - e.child_position + 1);
    case PseudoKind::NthOfTypeEven:
        return e.type_position % 2 == 0;
    case PseudoKind::NthOfTypeOdd:
        return e.type_position % 2 == 1;
    case PseudoKind::NthOfTypeIndex:
        return e.type_position == p.index;
    case PseudoKind::NthOfType:
        return anb_matches(p.anb, e.type_position);
    case PseudoKind::NthLastOfType:
        return anb_matches(p.anb, std::int64_t{e.type_count} - e.type_position + 1);
    case PseudoKind::Hover:
        return false;
    case PseudoKind::Before:
    case PseudoKind::After:
    case PseudoKind::Marker:
    case PseudoKind::FootnoteCall:
    case PseudoKind::FootnoteMarker:
    case PseudoKind::FirstLetter:
    case PseudoKind::FirstLine:
        return mode == pseudo_element_of(p.kind);
    case PseudoKind::Unsupported:
        return false;
    case PseudoKind::Not:
        return !any_compound_matches(ctx, p.list, e, mode);
    case PseudoKind::Is:
    case PseudoKind::Where:
        return any_compound_matches(ctx, p.list, e, mode);
    case PseudoKind::Has:
        for (const auto& r : p.relatives)
            if (relative_matches(ctx, r, e)) return true;
        return false;
    }
    return false;
}

bool compound_matches_plain(MatchContext& ctx, const CompoundSelector& c, const ElementInfo& e, PseudoElement mode) {
    if (c.tag && *c.tag != "*" && *c.tag != e.tag) return false;
    // Stylesheet classes and ids are lower-cased when parsed; the element's are folded alike.
    if (c.id && (!e.id || !folded_equal(*e.id, *c.id))) return false;
    for (const auto& cls : c.classes) {
        bool found = false;
        for (const auto& have : e.classes) {
            if (folded_equal(have, cls)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    for (const auto& attr : c.attributes) {
        const auto it = e.attributes.find(attr.name);
        if (it == e.attributes.end() || !attribute_holds(attr, it->second)) return false;
    }
    for (const auto& p : c.pseudo_classes)
        if (!pseudo_holds(ctx, p, e, mode)) return false;
    return true;
}

bool has_nested_lists(const CompoundSelector& c) {
    for (const auto& p : c.pseudo_classes)
        if (!p.list.empty() || !p.relatives.empty()) return true;
    return false;
}

bool compound_matches(MatchContext& ctx, const CompoundSelector& c, const ElementInfo& e, PseudoElement mode) {
    if (ctx.has_depth == 0 || mode != PseudoElement::None || !has_nested_lists(c))
        return compound_matches_plain(ctx, c, e, mode);
    const MemoKey key{&c, &e};
    if (const auto it = ctx.compound_memo.find(key); it != ctx.compound_memo.end()) return it->second;
    const bool result = compound_matches_plain(ctx, c, e, mode);
    ctx.compound_memo.emplace(key, result);
    return result;
}

bool relative_matches_uncached(MatchContext& ctx, const RelativeSelector& r, const ElementInfo& anchor) {
    switch (r.combinator) {
    case Combinator::Child:
        for (const auto& child : anchor.children)
            if (compound_matches(ctx, r.compound, child, PseudoElement::None)) return true;
        return false;
    case Combinator::NextSibling:
        return !anchor.following_siblings.empty() &&
               compound_matches(ctx, r.compound, anchor.following_siblings.front(), PseudoElement::None);
    case Combinator::SubsequentSibling:
        for (const auto& sibling : anchor.following_siblings)
            if (compound_matches(ctx, r.compound, sibling, PseudoElement::None)) return true;
        return false;
    case Combinator::Descendant:
        break;
    }
    // Depth first in document order, on an explicit stack: the subtree may be arbitrarily deep.
    std::vector<const ElementInfo*> stack;
    const std::span<const ElementInfo> children = anchor.children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&*it);
    while (!stack.empty()) {
        const ElementInfo* node = stack.back();
        stack.pop_back();
        if (compound_matches(ctx, r.compound, *node, PseudoElement::None)) return true;
        // A subtree already searched for this item holds no match when it was recorded false.
        if (const auto known = ctx.relative_memo.find(MemoKey{&r, node}); known != ctx.relative_memo.end()) {
            if (known->second) return true;
            continue;
        }
        const std::span<const ElementInfo> below = node->children;
        for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back(&*it);
    }
    return false;
}

bool relative_matches(MatchContext& ctx, const RelativeSelector& r, const ElementInfo& anchor) {
    const MemoKey key{&r, &anchor};
    if (const auto it = ctx.relative_memo.find(key); it != ctx.relative_memo.end()) return it->second;
    ++ctx.has_depth;
    const bool result = relative_matches_uncached(ctx, r, anchor);
    --ctx.has_depth;
    ctx.relative_memo.emplace(key, result);
    return result;
}

// The combinator joining compounds k and k + 1; the list is aligned to its right end and a
// missing entry counts as descendant.
Combinator combinator_before(const ComplexSelector& sel, std::size_t k) {
    const auto ncomp = static_cast<std::int64_t>(sel.compounds.size());
    const auto ncomb = static_cast<std::int64_t>(sel.combinators.size());
    const std::int64_t index = static_cast<std::int64_t>(k) - ((ncomp - 1) - ncomb);
    if (index < 0 || index >= ncomb) return Combinator::Descendant;
    return sel.combinators[static_cast<std::size_t>(index)];
}

struct Frame {
    std::size_t k;             // the compound still to match
    const ElementInfo* cur;    // the record that matched compound k + 1
    // cur's preceding siblings. A sibling's own record lists none of its own: its siblings are
    // the part of this list before it, which the parent's records share.
    std::span<const ElementInfo> siblings;
    std::size_t depth;         // ancestors[depth - 1] is cur's parent
    Combinator comb;
    std::size_t remaining;     // candidates not yet tried, nearest first
    const ElementInfo* chosen = nullptr;
    // Descendant and subsequent-sibling candidates are a prefix of one list (the ancestors, the
    // siblings): its start, the prefix length, and how much of it is known to fail already.
    const ElementInfo* pool = nullptr;
    std::size_t count = 0;
    std::size_t floor = 0;
};

std::size_t candidate_count(const Frame& f) {
    switch (f.comb) {
    case Combinator::Child:
        return f.depth > 0 ? 1 : 0;
    case Combinator::NextSibling:
        return f.siblings.empty() ? 0 : 1;
    case Combinator::SubsequentSibling:
        return f.siblings.size();
    case Combinator::Descendant:
        return f.depth;
    }
    return 0;
}

}  // namespace

bool anb_matches(AnB anb, std::int64_t p) {
    const std::int64_t a = anb.a;
    const std::int64_t b = anb.b;
    if (a == 0) return p == b;
    if (a > 0) return p >= b && (p - b) % a == 0;
    return p <= b && (b - p) % (-a) == 0;
}

bool lang_range_matches(std::string_view range, std::string_view lang) {
    if (lang.size() == range.size()) return eq_ignore_ascii_case(lang, range);
    return lang.size() > range.size() && lang[range.size()] == '-' && starts_with_ignore_ascii_case(lang, range);
}

std::uint32_t count_preceding_siblings_matching(std::span<const ElementInfo> preceding,
                                                const std::vector<CompoundSelector>& list) {
    MatchContext ctx;
    std::uint32_t count = 0;
    for (const auto& sibling : preceding)
        if (any_compound_matches(ctx, list, sibling, PseudoElement::None)) ++count;
    return count;
}

bool match_selector_compound(const CompoundSelector& compound, const ElementInfo& element, PseudoElement mode) {
    MatchContext ctx;
    return compound_matches(ctx, compound, element, mode);
}

bool match_selector_combinator(const RelativeSelector& relative, const ElementInfo& element) {
    MatchContext ctx;
    return relative_matches(ctx, relative, element);
}

bool match_selector_entry(const ElementInfo& element, const ComplexSelector& selector,
                          std::span<const ElementInfo> ancestors, PseudoElement mode) {
    if (selector.compounds.empty()) return false;
    MatchContext ctx;
    const std::size_t last = selector.compounds.size() - 1;
    if (!compound_matches(ctx, selector.compounds[last], element, mode)) return false;
    if (last == 0) return true;

    // Right to left with backtracking: candidates nearest first, a candidate whose
    // continuation fails is abandoned for the next. A (compound, candidate) pair whose
    // continuation failed once fails again, so it is remembered and never retried; this keeps
    // chains of descendant or sibling combinators polynomial.
    struct KeyHash {
        std::size_t operator()(const MemoKey& k) const noexcept { return MemoKeyHash{}(k); }
    };
    std::unordered_set<MemoKey, KeyHash> failed;
    // (compound, list start) -> a prefix of the list in which every candidate failed that
    // compound. A later frame over a shorter prefix of the same list has nothing left to try, so
    // a chain of k sibling or descendant steps costs O(k * n), not O(k * n^2).
    std::unordered_map<MemoKey, std::size_t, KeyHash> exhausted;
    std::vector<Frame> stack;
    stack.reserve(last);
    auto push = [&](std::size_t k, const ElementInfo* cur, std::span<const ElementInfo> siblings, std::size_t depth) {
        Frame f{k, cur, siblings, depth, combinator_before(selector, k), 0, nullptr};
        f.remaining = candidate_count(f);
        if (f.comb == Combinator::Descendant) f.pool = ancestors.data();
        if (f.comb == Combinator::SubsequentSibling) f.pool = f.siblings.data();
        if (f.pool != nullptr) {
            f.count = f.remaining;
            const auto known = exhausted.find(MemoKey{&selector.compounds[k], f.pool});
            if (known != exhausted.end()) f.floor = std::min(known->second, f.remaining);
        }
        stack.push_back(f);
    };
    push(last - 1, &element, element.preceding_siblings, ancestors.size());
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.remaining == f.floor) {
            if (f.pool != nullptr) {
                std::size_t& prefix = exhausted[MemoKey{&selector.compounds[f.k], f.pool}];
                prefix = std::max(prefix, f.count);
            }
            stack.pop_back();
            if (stack.empty()) return false;
            const Frame& parent = stack.back();
            failed.insert(MemoKey{&selector.compounds[parent.k], parent.chosen});
            continue;
        }
        const ElementInfo* candidate = nullptr;
        std::span<const ElementInfo> siblings;
        std::size_t depth = f.depth;
        switch (f.comb) {
        case Combinator::Child:
            candidate = &ancestors[f.depth - 1];
            siblings = candidate->preceding_siblings;
            depth = f.depth - 1;
            break;
        case Combinator::NextSibling:
            candidate = &f.siblings.back();
            siblings = f.siblings.first(f.siblings.size() - 1);
            break;
        case Combinator::SubsequentSibling:
            candidate = &f.siblings[f.remaining - 1];
            siblings = f.siblings.first(f.remaining - 1);
            break;
        case Combinator::Descendant:
            candidate = &ancestors[f.remaining - 1];
            siblings = candidate->preceding_siblings;
            depth = f.remaining - 1;
            break;
        }
        --f.remaining;
        const CompoundSelector& compound = selector.compounds[f.k];
        const MemoKey key{&compound, candidate};
        if (!failed.empty() && failed.contains(key)) continue;
        if (!compound_matches(ctx, compound, *candidate, mode)) continue;
        if (f.k == 0) return true;
        f.chosen = candidate;
        const std::size_t next_k = f.k - 1;
        push(next_k, candidate, siblings, depth);
    }
    return false;
}

}  // namespace qm::css
