#include "css/selector_matcher.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "css/scanner.h"

namespace qm::css {

// One step of a selector in one mode: a compound can hold for an element and fail for its
// pseudo-element.
struct StepKey {
    const CompoundSelector* compound;
    PseudoElement mode;
    friend bool operator==(const StepKey&, const StepKey&) = default;
};

struct StepKeyHash {
    std::size_t operator()(const StepKey& key) const noexcept {
        return std::hash<std::uintptr_t>{}(reinterpret_cast<std::uintptr_t>(key.compound) * 8 +
                                           static_cast<std::uintptr_t>(key.mode));
    }
};

// Stretches [from, to) of a candidate list (the ancestors, a row of siblings) where no candidate
// can take one step of a selector: none matches its compound with the steps to its left
// matching too. Touching stretches are merged, so the candidate before a stretch is open.
class FailedStretches {
public:
    // The highest candidate of [low, end) not known to fail.
    [[nodiscard]] std::optional<std::size_t> highest_open(std::size_t low, std::size_t end) const {
        if (end <= low) return std::nullopt;
        auto holding = stretches_.upper_bound(end - 1);
        if (holding == stretches_.begin()) return end - 1;
        --holding;
        if (holding->second < end) return end - 1;
        if (holding->first <= low) return std::nullopt;
        return holding->first - 1;
    }

    void add(std::size_t from, std::size_t to) {
        if (from >= to) return;
        auto next = stretches_.upper_bound(from);
        if (next != stretches_.begin()) {
            const auto before = std::prev(next);
            if (before->second >= from) {
                from = before->first;
                to = std::max(to, before->second);
                stretches_.erase(before);
            }
        }
        while (next != stretches_.end() && next->first <= to) {
            to = std::max(to, next->second);
            next = stretches_.erase(next);
        }
        stretches_.emplace_hint(next, from, to);
    }

private:
    std::map<std::size_t, std::size_t> stretches_;  // from -> to
};

struct RowScan {
    std::size_t scanned_from;  // records from here to the row's end have been tested
    std::optional<std::size_t> last_match;
};

// What the places of one row of siblings learn of it; it holds whichever place asked.
struct RowFacts {
    // nth-child(... of S): per S, how many of the row's first i records match S, as far as asked,
    // so the places of the row count each record once.
    std::unordered_map<const void*, std::vector<std::uint32_t>> prefix_counts;
    // :has(~ x): per x, how far from its end the row has been scanned and the last record found
    // to match x, so the places of the row do not each scan the rest of it.
    std::unordered_map<const void*, RowScan> scans_from_end;
    // Per sibling step of a selector, the records of the row known to fail it.
    std::unordered_map<StepKey, FailedStretches, StepKeyHash> failed_steps;
};

// Per depth, the row of siblings last met there with its facts. The row's list is held, so its
// storage, whose address names the row, is not freed and reused by another while they are kept.
struct SiblingRows {
    struct Slot {
        ElementInfoList row;
        RowFacts facts;
    };
    std::deque<Slot> by_depth;  // growing leaves the slots in place
};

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

SiblingRows*& current_rows() {
    thread_local SiblingRows* current = nullptr;
    return current;
}

// The shared facts of a record's row, `above` being its ancestors. Its lists must view its
// parent's children on either side of one gap: the row is then the parent's, and the record
// stands at the gap, as the parent's record there does.
RowFacts* shared_facts(const ElementInfo& e, std::span<const ElementInfo> above) {
    if (above.empty() || (e.preceding_siblings.empty() && e.following_siblings.empty())) return nullptr;
    const ElementInfoList& row = above.back().children;
    const std::size_t index = e.preceding_siblings.size();
    if (row.size() != index + 1 + e.following_siblings.size()) return nullptr;
    if (index > 0 && e.preceding_siblings.begin() != row.begin()) return nullptr;
    if (!e.following_siblings.empty() && e.following_siblings.begin() != row.begin() + index + 1) return nullptr;
    SiblingRows* rows = current_rows();
    if (rows == nullptr) return nullptr;
    while (rows->by_depth.size() <= above.size()) rows->by_depth.emplace_back();
    SiblingRows::Slot& slot = rows->by_depth[above.size()];
    if (slot.row.begin() != row.begin() || slot.row.size() != row.size()) {
        slot.row = row;
        slot.facts = RowFacts{};
    }
    return &slot.facts;
}

// A record that lists its own siblings.
Place own_place(const ElementInfo& e) {
    return {{e.preceding_siblings, &e, e.following_siblings}, e.preceding_siblings.size()};
}

Place child_place(const ElementInfo& parent, std::size_t k) { return {{parent.children, nullptr, {}}, k}; }

// Results that cannot change during one top-level match: the records and selectors are
// immutable, so a (selector part, record) pair always gives the same answer. Memoising them
// keeps :has() and nested :has() polynomial on hostile input.
struct MatchMemos {
    std::unordered_map<MemoKey, bool, MemoKeyHash> compound_memo;  // compounds holding lists, request 0
    std::unordered_map<MemoKey, bool, MemoKeyHash> relative_memo;  // :has() items per anchor
    std::unordered_map<const ElementInfo*, RowFacts> rows;         // rows without shared facts, by first record
};

// The memos are made only when a match first needs one: most matches are of plain compounds,
// and building and dropping the maps cost more than such a match.
class MatchContext {
public:
    MatchContext() = default;
    // A match of the element under its ancestors, whose rows can have shared facts.
    MatchContext(const ElementInfo& element, std::span<const ElementInfo> ancestors)
        : element_(&element), ancestors_(ancestors) {}

    MatchMemos& memos() {
        if (!memos_) memos_ = std::make_unique<MatchMemos>();
        return *memos_;
    }
    RowFacts& facts(const Row& row) {
        if (RowFacts* shared = shared_row_facts(row)) return *shared;
        return memos().rows[&row[0]];
    }
    // The row's facts when it has any, without making them.
    [[nodiscard]] RowFacts* known_facts(const Row& row) const {
        if (RowFacts* shared = shared_row_facts(row)) return shared;
        if (!memos_) return nullptr;
        const auto found = memos_->rows.find(&row[0]);
        return found != memos_->rows.end() ? &found->second : nullptr;
    }
    // The facts kept beyond the match of a row that the element or an ancestor lists, if it
    // has a home on this thread. Found when asked: most matches never ask.
    [[nodiscard]] RowFacts* shared_row_facts(const Row& row) const {
        if (row.anchor == nullptr) return nullptr;
        if (row.anchor == element_) return shared_facts(*element_, ancestors_);
        const std::less<const ElementInfo*> before;
        if (before(row.anchor, ancestors_.data()) || !before(row.anchor, ancestors_.data() + ancestors_.size()))
            return nullptr;
        return shared_facts(*row.anchor, ancestors_.first(static_cast<std::size_t>(row.anchor - ancestors_.data())));
    }

    std::uint32_t has_depth = 0;  // inside a :has() search, where the same tests recur

private:
    std::unique_ptr<MatchMemos> memos_;
    const ElementInfo* element_ = nullptr;
    std::span<const ElementInfo> ancestors_;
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
    std::vector<std::uint32_t>& counts = ctx.facts(at.row).prefix_counts[&list];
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
    RowScan& scan = ctx.facts(at.row).scans_from_end.try_emplace(&c, RowScan{at.row.size(), {}}).first->second;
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
    std::size_t k;      // the compound still to match
    Place cur;          // the record that matched compound k + 1, in its row
    std::size_t depth;  // ancestors[depth - 1] is cur's parent
    Combinator comb;
    // The candidates are [low, high) of one list, the ancestors for a climb and cur's row for a
    // sibling step, tried from the top down: those from `next` up have been tried.
    std::size_t low;
    std::size_t high;
    std::size_t next;
    FailedStretches* failed;  // the list's candidates known to fail the step, if any are
    std::size_t chosen = 0;   // the candidate whose continuation is being tried
};

bool is_sibling_step(Combinator combinator) {
    return combinator == Combinator::NextSibling || combinator == Combinator::SubsequentSibling;
}

// Whether the frame's candidates are a row whose facts outlive the match.
bool in_shared_row(const MatchContext& ctx, const Frame& f) {
    return is_sibling_step(f.comb) && ctx.shared_row_facts(f.cur.row) != nullptr;
}

// The highest candidate of the frame neither tried yet nor known to fail.
std::optional<std::size_t> next_candidate(const Frame& f) {
    if (f.failed != nullptr) return f.failed->highest_open(f.low, f.next);
    if (f.next > f.low) return f.next - 1;
    return std::nullopt;
}

// The candidates of a step from cur, as [low, high) of its list.
std::pair<std::size_t, std::size_t> candidate_range(Combinator comb, const Place& cur, std::size_t depth) {
    switch (comb) {
    case Combinator::Child:
        return depth > 0 ? std::pair{depth - 1, depth} : std::pair<std::size_t, std::size_t>{0, 0};
    case Combinator::NextSibling:
        return cur.index > 0 ? std::pair{cur.index - 1, cur.index} : std::pair<std::size_t, std::size_t>{0, 0};
    case Combinator::SubsequentSibling:
        return {0, cur.index};
    case Combinator::Descendant:
        return {0, depth};
    }
    return {0, 0};
}

}  // namespace

SiblingRowMemos::SiblingRowMemos()
    : rows_(std::make_unique<SiblingRows>()), enclosing_(std::exchange(current_rows(), rows_.get())) {}

SiblingRowMemos::~SiblingRowMemos() { current_rows() = enclosing_; }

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
    MatchContext ctx(element, ancestors);
    const std::size_t last = selector.compounds.size() - 1;
    const Place subject = own_place(element);
    if (!compound_matches(ctx, selector.compounds[last], subject, mode)) return false;
    if (last == 0) return true;

    // Right to left with backtracking: candidates nearest first, a candidate whose
    // continuation fails is abandoned for the next. A candidate that fails a step fails it
    // again, so the candidates a frame tried are remembered as failing that step when it ends,
    // and later frames of the step skip them: a chain of k sibling or descendant steps costs
    // O(k * n), not O(k * n^2). In a row with shared facts this holds for the row's later
    // elements too, so a row of n siblings costs O(n) across its elements.
    std::unordered_map<const CompoundSelector*, FailedStretches> failed_ancestors;
    const auto failures = [&](const Frame& f) -> FailedStretches* {
        const CompoundSelector* compound = &selector.compounds[f.k];
        if (is_sibling_step(f.comb)) {
            RowFacts* facts = ctx.known_facts(f.cur.row);
            if (facts == nullptr) return nullptr;
            const auto found = facts->failed_steps.find(StepKey{compound, mode});
            return found != facts->failed_steps.end() ? &found->second : nullptr;
        }
        const auto found = failed_ancestors.find(compound);
        return found != failed_ancestors.end() ? &found->second : nullptr;
    };
    const auto record_failed = [&](Frame& f, std::size_t from, std::size_t to) {
        if (from >= to) return;
        if (f.failed == nullptr) {
            const CompoundSelector* compound = &selector.compounds[f.k];
            f.failed = is_sibling_step(f.comb) ? &ctx.facts(f.cur.row).failed_steps[StepKey{compound, mode}]
                                               : &failed_ancestors[compound];
        }
        f.failed->add(from, to);
    };
    std::vector<Frame> stack;
    stack.reserve(last);
    const auto push = [&](std::size_t k, const Place& cur, std::size_t depth) {
        const Combinator comb = combinator_before(selector, k);
        const auto [low, high] = candidate_range(comb, cur, depth);
        stack.push_back(Frame{k, cur, depth, comb, low, high, high, nullptr});
        stack.back().failed = failures(stack.back());
    };
    push(last - 1, subject, ancestors.size());
    while (true) {
        Frame& f = stack.back();
        const std::optional<std::size_t> open = next_candidate(f);
        if (!open) {
            // A climb to the parent or an ancestor that failed fails from every sibling of the
            // record it climbed from, as they share its parent: the sibling steps beneath it fail
            // over their whole row.
            const bool climbed = !is_sibling_step(f.comb);
            do {
                Frame& failing = stack.back();
                // What the last frame learns outlives the search only in a shared row.
                if (stack.size() > 1 || in_shared_row(ctx, failing)) {
                    if (climbed && is_sibling_step(failing.comb))
                        record_failed(failing, 0, failing.cur.row.size());
                    else
                        record_failed(failing, failing.low, failing.high);
                }
                if (stack.size() == 1) return false;
                stack.pop_back();
            } while (climbed && is_sibling_step(stack.back().comb));
            continue;
        }
        f.next = *open;
        Place candidate;
        std::size_t depth = f.depth;
        if (is_sibling_step(f.comb)) {
            candidate = f.cur.at(*open);
        } else {
            depth = *open;
            candidate = own_place(ancestors[depth]);
        }
        if (!compound_matches(ctx, selector.compounds[f.k], candidate, mode)) continue;
        f.chosen = *open;
        if (f.k == 0) {
            // The candidates passed over on the way fail for the row's later elements too.
            for (Frame& done : stack)
                if (in_shared_row(ctx, done)) record_failed(done, done.chosen + 1, done.high);
            return true;
        }
        push(f.k - 1, candidate, depth);
    }
}

}  // namespace qm::css
