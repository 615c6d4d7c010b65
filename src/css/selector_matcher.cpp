#include "css/selector_matcher.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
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

// Where a record stands among its parent's element children. A record reached through a sibling
// or child list does not list siblings of its own, so its row travels beside it: the record
// that does list them (the anchor: the element matched, or an ancestor) between its preceding
// and following lists; a row of children has no anchor. A chain's other siblings are other
// indexes of the same row, so no list is ever copied.
struct Row {
    std::span<const ElementInfo> before;
    const ElementInfo* anchor = nullptr;
    std::span<const ElementInfo> after;

    [[nodiscard]] std::size_t size() const { return before.size() + (anchor != nullptr ? 1 : 0) + after.size(); }
    [[nodiscard]] const ElementInfo& operator[](std::size_t i) const {
        if (i < before.size()) return before[i];
        i -= before.size();
        if (anchor != nullptr) {
            if (i == 0) return *anchor;
            --i;
        }
        return after[i];
    }
};

struct Place {
    Row row;
    std::size_t index = 0;

    [[nodiscard]] const ElementInfo& record() const { return row[index]; }
    [[nodiscard]] Place at(std::size_t i) const { return {row, i}; }
};

// A record that lists its own siblings.
Place own_place(const ElementInfo& e) {
    return {{e.preceding_siblings, &e, e.following_siblings}, e.preceding_siblings.size()};
}

Place child_place(const ElementInfo& parent, std::size_t k) { return {{parent.children, nullptr, {}}, k}; }

struct RowScan {
    std::size_t scanned_from;  // records from here to the row's end have been tested
    std::optional<std::size_t> last_match;
};

// Results that cannot change during one top-level match: the records and selectors are
// immutable, so a (selector part, record) pair always gives the same answer. Memoising them
// keeps :has() and nested :has() polynomial on hostile input.
struct MatchMemos {
    std::unordered_map<MemoKey, bool, MemoKeyHash> compound_memo;  // compounds holding lists, request 0
    std::unordered_map<MemoKey, bool, MemoKeyHash> relative_memo;  // :has() items per anchor
    // nth-child(... of S): per (S, row), how many of the row's first i records match S, as far
    // as asked, so the places of one chain count each record of their row once.
    std::unordered_map<MemoKey, std::vector<std::uint32_t>, MemoKeyHash> prefix_counts;
    // :has(~ x): per (x, row), how far from its end the row has been scanned and the last
    // record found to match x, so the places of one chain do not each scan the rest of the row.
    std::unordered_map<MemoKey, RowScan, MemoKeyHash> row_scans;
};

// The memos are made only when a match first needs one: most matches are of plain compounds,
// and building and dropping four maps cost more than such a match.
struct MatchContext {
    MatchMemos& memos() {
        if (!memos_) memos_ = std::make_unique<MatchMemos>();
        return *memos_;
    }
    std::uint32_t has_depth = 0;  // inside a :has() search, where the same tests recur

private:
    std::unique_ptr<MatchMemos> memos_;
};

bool compound_matches(MatchContext& ctx, const CompoundSelector& compound, const Place& at, PseudoElement mode);
bool relative_matches(MatchContext& ctx, const RelativeSelector& relative, const Place& at);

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

bool any_compound_matches(MatchContext& ctx, const std::vector<CompoundSelector>& list, const Place& at,
                          PseudoElement mode) {
    for (const auto& c : list)
        if (compound_matches(ctx, c, at, mode)) return true;
    return false;
}

// How many records of the row before the place match some compound of the list.
std::uint32_t matching_before(MatchContext& ctx, const std::vector<CompoundSelector>& list, const Place& at) {
    if (at.index == 0) return 0;
    // Map nodes stay put while nested lists add their own entries.
    std::vector<std::uint32_t>& counts = ctx.memos().prefix_counts[MemoKey{&list, &at.row[0]}];
    if (counts.empty()) counts.push_back(0);
    while (counts.size() <= at.index) {
        const bool hit = any_compound_matches(ctx, list, at.at(counts.size() - 1), PseudoElement::None);
        counts.push_back(counts.back() + (hit ? 1 : 0));
    }
    return counts[at.index];
}

PseudoElement pseudo_element_of(PseudoKind kind) {
    return static_cast<PseudoElement>(static_cast<std::uint8_t>(kind) - static_cast<std::uint8_t>(PseudoKind::Before) + 1);
}

bool pseudo_holds(MatchContext& ctx, const PseudoClass& p, const Place& at, PseudoElement mode) {
    const ElementInfo& e = at.record();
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
    case PseudoKind::NthChildOf:
        return any_compound_matches(ctx, p.list, at, PseudoElement::None) &&
               anb_matches(p.anb, std::int64_t{matching_before(ctx, p.list, at)} + 1);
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
        return !any_compound_matches(ctx, p.list, at, mode);
    case PseudoKind::Is:
    case PseudoKind::Where:
        return any_compound_matches(ctx, p.list, at, mode);
    case PseudoKind::Has:
        for (const auto& r : p.relatives)
            if (relative_matches(ctx, r, at)) return true;
        return false;
    }
    return false;
}

bool compound_matches_plain(MatchContext& ctx, const CompoundSelector& c, const Place& at, PseudoElement mode) {
    const ElementInfo& e = at.record();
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
        if (!pseudo_holds(ctx, p, at, mode)) return false;
    return true;
}

bool has_nested_lists(const CompoundSelector& c) {
    for (const auto& p : c.pseudo_classes)
        if (!p.list.empty() || !p.relatives.empty()) return true;
    return false;
}

// A record stands in one row whichever way it is reached, so results keyed by the record hold
// for its place.
bool compound_matches(MatchContext& ctx, const CompoundSelector& c, const Place& at, PseudoElement mode) {
    if (ctx.has_depth == 0 || mode != PseudoElement::None || !has_nested_lists(c))
        return compound_matches_plain(ctx, c, at, mode);
    const MemoKey key{&c, &at.record()};
    auto& memo = ctx.memos().compound_memo;
    if (const auto it = memo.find(key); it != memo.end()) return it->second;
    const bool result = compound_matches_plain(ctx, c, at, mode);
    ctx.memos().compound_memo.emplace(key, result);
    return result;
}

// Whether a record after the place in its row matches the compound. The row is scanned from its
// end, once per compound, only as far as the places asked about.
bool matches_after(MatchContext& ctx, const CompoundSelector& c, const Place& at) {
    RowScan& scan = ctx.memos().row_scans.try_emplace(MemoKey{&c, &at.row[0]}, RowScan{at.row.size(), {}}).first->second;
    while (!scan.last_match && scan.scanned_from > at.index + 1) {
        --scan.scanned_from;
        if (compound_matches(ctx, c, at.at(scan.scanned_from), PseudoElement::None)) scan.last_match = scan.scanned_from;
    }
    return scan.last_match && *scan.last_match > at.index;
}

bool relative_matches_uncached(MatchContext& ctx, const RelativeSelector& r, const Place& at) {
    const ElementInfo& anchor = at.record();
    switch (r.combinator) {
    case Combinator::Child:
        for (std::size_t k = 0; k < anchor.children.size(); ++k)
            if (compound_matches(ctx, r.compound, child_place(anchor, k), PseudoElement::None)) return true;
        return false;
    case Combinator::NextSibling:
        return at.index + 1 < at.row.size() && compound_matches(ctx, r.compound, at.at(at.index + 1), PseudoElement::None);
    case Combinator::SubsequentSibling:
        return matches_after(ctx, r.compound, at);
    case Combinator::Descendant:
        break;
    }
    // Depth first in document order, on an explicit stack: the subtree may be arbitrarily deep.
    std::vector<Place> stack;
    auto push_children = [&stack](const ElementInfo& parent) {
        for (std::size_t k = parent.children.size(); k-- > 0;) stack.push_back(child_place(parent, k));
    };
    push_children(anchor);
    while (!stack.empty()) {
        const Place node = stack.back();
        stack.pop_back();
        if (compound_matches(ctx, r.compound, node, PseudoElement::None)) return true;
        // A subtree already searched for this item holds no match when it was recorded false.
        const auto& memo = ctx.memos().relative_memo;
        if (const auto known = memo.find(MemoKey{&r, &node.record()}); known != memo.end()) {
            if (known->second) return true;
            continue;
        }
        push_children(node.record());
    }
    return false;
}

bool relative_matches(MatchContext& ctx, const RelativeSelector& r, const Place& at) {
    const MemoKey key{&r, &at.record()};
    if (const auto it = ctx.memos().relative_memo.find(key); it != ctx.memos().relative_memo.end()) return it->second;
    ++ctx.has_depth;
    const bool result = relative_matches_uncached(ctx, r, at);
    --ctx.has_depth;
    ctx.memos().relative_memo.emplace(key, result);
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
    Place cur;                 // the record that matched compound k + 1, in its row
    std::size_t depth;         // ancestors[depth - 1] is cur's parent
    Combinator comb;
    std::size_t remaining;     // candidates not yet tried, nearest first
    const ElementInfo* chosen = nullptr;
    // Descendant and subsequent-sibling candidates are a prefix of one list (the ancestors, the
    // row): its start, the prefix length, and how much of it is known to fail already.
    const ElementInfo* pool = nullptr;
    std::size_t count = 0;
    std::size_t floor = 0;
};

bool is_sibling_step(Combinator combinator) {
    return combinator == Combinator::NextSibling || combinator == Combinator::SubsequentSibling;
}

std::size_t candidate_count(const Frame& f) {
    switch (f.comb) {
    case Combinator::Child:
        return f.depth > 0 ? 1 : 0;
    case Combinator::NextSibling:
        return f.cur.index == 0 ? 0 : 1;
    case Combinator::SubsequentSibling:
        return f.cur.index;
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
    const Row row{preceding, nullptr, {}};
    std::uint32_t count = 0;
    for (std::size_t j = 0; j < preceding.size(); ++j)
        if (any_compound_matches(ctx, list, Place{row, j}, PseudoElement::None)) ++count;
    return count;
}

bool match_selector_compound(const CompoundSelector& compound, const ElementInfo& element, PseudoElement mode) {
    MatchContext ctx;
    return compound_matches(ctx, compound, own_place(element), mode);
}

bool match_selector_combinator(const RelativeSelector& relative, const ElementInfo& element) {
    MatchContext ctx;
    return relative_matches(ctx, relative, own_place(element));
}

bool match_selector_entry(const ElementInfo& element, const ComplexSelector& selector,
                          std::span<const ElementInfo> ancestors, PseudoElement mode) {
    if (selector.compounds.empty()) return false;
    MatchContext ctx;
    const std::size_t last = selector.compounds.size() - 1;
    const Place subject = own_place(element);
    if (!compound_matches(ctx, selector.compounds[last], subject, mode)) return false;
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
    auto push = [&](std::size_t k, const Place& cur, std::size_t depth) {
        Frame f{k, cur, depth, combinator_before(selector, k), 0, nullptr};
        f.remaining = candidate_count(f);
        if (f.comb == Combinator::Descendant) f.pool = ancestors.data();
        if (f.comb == Combinator::SubsequentSibling && f.remaining > 0) f.pool = &f.cur.row[0];
        if (f.pool != nullptr) {
            f.count = f.remaining;
            const auto known = exhausted.find(MemoKey{&selector.compounds[k], f.pool});
            if (known != exhausted.end()) f.floor = std::min(known->second, f.remaining);
        }
        stack.push_back(f);
    };
    push(last - 1, subject, ancestors.size());
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.remaining == f.floor) {
            // A climb to the parent or an ancestor that failed fails from every sibling of the
            // record it climbed from, as they share its parent: the sibling steps beneath it fail
            // whole, so a row of n siblings costs O(n) rather than O(n^2) across its records.
            const bool climbed = f.comb == Combinator::Child || f.comb == Combinator::Descendant;
            do {
                // The last frame failing ends the search: nothing is left to remember it for.
                if (stack.size() == 1) return false;
                const Frame& failing = stack.back();
                if (failing.pool != nullptr) {
                    std::size_t& prefix = exhausted[MemoKey{&selector.compounds[failing.k], failing.pool}];
                    prefix = std::max(prefix, failing.count);
                }
                stack.pop_back();
            } while (climbed && is_sibling_step(stack.back().comb));
            const Frame& parent = stack.back();
            failed.insert(MemoKey{&selector.compounds[parent.k], parent.chosen});
            continue;
        }
        Place candidate;
        std::size_t depth = f.depth;
        switch (f.comb) {
        case Combinator::Child:
            depth = f.depth - 1;
            candidate = own_place(ancestors[depth]);
            break;
        case Combinator::NextSibling:
            candidate = f.cur.at(f.cur.index - 1);
            break;
        case Combinator::SubsequentSibling:
            candidate = f.cur.at(f.remaining - 1);
            break;
        case Combinator::Descendant:
            depth = f.remaining - 1;
            candidate = own_place(ancestors[depth]);
            break;
        }
        --f.remaining;
        const CompoundSelector& compound = selector.compounds[f.k];
        const MemoKey key{&compound, &candidate.record()};
        if (!failed.empty() && failed.contains(key)) continue;
        if (!compound_matches(ctx, compound, candidate, mode)) continue;
        if (f.k == 0) return true;
        f.chosen = &candidate.record();
        const std::size_t next_k = f.k - 1;
        push(next_k, candidate, depth);
    }
    return false;
}

}  // namespace qm::css
