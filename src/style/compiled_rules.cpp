#include "style/compiled_rules.h"

#include <algorithm>
#include <memory>

#include "base/panic.h"
#include "css/selector_parser.h"

namespace qm::style {

namespace {

using css::PseudoKind;

Specificity add(Specificity a, Specificity b) {
    return Specificity{static_cast<std::uint16_t>(a.ids + b.ids), static_cast<std::uint16_t>(a.classes + b.classes),
                       static_cast<std::uint16_t>(a.types + b.types)};
}

Specificity max_of(const std::vector<css::CompoundSelector>& list) {
    Specificity best;
    for (const css::CompoundSelector& compound : list) best = std::max(best, compound_specificity(compound));
    return best;
}

Specificity max_of(const std::vector<css::RelativeSelector>& relatives) {
    Specificity best;
    for (const css::RelativeSelector& relative : relatives) best = std::max(best, compound_specificity(relative.compound));
    return best;
}

std::optional<css::PseudoElement> pseudo_element_of(PseudoKind kind) {
    switch (kind) {
        case PseudoKind::Before: return css::PseudoElement::Before;
        case PseudoKind::After: return css::PseudoElement::After;
        case PseudoKind::Marker: return css::PseudoElement::Marker;
        case PseudoKind::FootnoteCall: return css::PseudoElement::FootnoteCall;
        case PseudoKind::FootnoteMarker: return css::PseudoElement::FootnoteMarker;
        case PseudoKind::FirstLetter: return css::PseudoElement::FirstLetter;
        case PseudoKind::FirstLine: return css::PseudoElement::FirstLine;
        default: return std::nullopt;
    }
}

std::optional<css::PseudoElement> compound_pseudo_element(const css::CompoundSelector& compound) {
    for (const css::PseudoClass& pseudo : compound.pseudo_classes) {
        if (const auto own = pseudo_element_of(pseudo.kind)) return own;
        for (const css::CompoundSelector& nested : pseudo.list)
            if (const auto found = compound_pseudo_element(nested)) return found;
        for (const css::RelativeSelector& nested : pseudo.relatives)
            if (const auto found = compound_pseudo_element(nested.compound)) return found;
    }
    return std::nullopt;
}

struct RuleKey {
    IndexKeyKind kind = IndexKeyKind::Universal;
    std::string_view name;
};

RuleKey rule_key(const css::ComplexSelector& selector) {
    if (selector.compounds.empty()) return {};
    const css::CompoundSelector& rightmost = selector.compounds.back();
    if (rightmost.id) return {IndexKeyKind::Id, *rightmost.id};
    if (!rightmost.classes.empty()) return {IndexKeyKind::Class, rightmost.classes.front()};
    if (rightmost.tag && *rightmost.tag != "*") return {IndexKeyKind::Tag, *rightmost.tag};
    return {};
}

std::string_view index_key_name(const CompiledStyleRule& rule, std::string_view selector_texts) {
    return selector_texts.substr(rule.text.offset + rule.text.length, rule.text.index_key_length);
}

}  // namespace

Specificity compound_specificity(const css::CompoundSelector& compound) {
    Specificity out{compound.id ? std::uint16_t{1} : std::uint16_t{0},
                    static_cast<std::uint16_t>(compound.classes.size() + compound.attributes.size()),
                    compound.tag && *compound.tag != "*" ? std::uint16_t{1} : std::uint16_t{0}};
    for (const css::PseudoClass& pseudo : compound.pseudo_classes) {
        switch (pseudo.kind) {
            case PseudoKind::Not:
            case PseudoKind::Is: out = add(out, max_of(pseudo.list)); break;
            case PseudoKind::Has: out = add(out, max_of(pseudo.relatives)); break;
            case PseudoKind::Where: break;
            case PseudoKind::NthChildOf: out = add(add(out, Specificity{0, 1, 0}), max_of(pseudo.list)); break;
            default: out = add(out, Specificity{0, 1, 0}); break;
        }
    }
    return out;
}

Specificity selector_specificity(const css::ComplexSelector& selector) {
    Specificity out;
    for (const css::CompoundSelector& compound : selector.compounds) out = add(out, compound_specificity(compound));
    return out;
}

css::PseudoElement selector_pseudo_element(const css::ComplexSelector& selector) {
    for (const css::CompoundSelector& compound : selector.compounds)
        if (const auto found = compound_pseudo_element(compound)) return *found;
    return css::PseudoElement::None;
}

RuleBuckets::RuleBuckets(std::vector<std::uint32_t> positions,
                         const std::function<std::string_view(std::uint32_t)>& name_of_position)
    : positions_(std::move(positions)) {
    // Sorted in place, each name's positions ascending: the list becomes the index's own, and a
    // sort by both keys needs no scratch buffer, unlike a stable sort. The index is built while
    // the parsed stylesheet and the compiled rules are still held, so no copy adds to the peak.
    std::sort(positions_.begin(), positions_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string_view name_a = name_of_position(a), name_b = name_of_position(b);
        return name_a != name_b ? name_a < name_b : a < b;
    });
    std::size_t bucket_count = 0, name_bytes = 0;
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const std::string_view name = name_of_position(positions_[i]);
        if (i > 0 && name == name_of_position(positions_[i - 1])) continue;
        ++bucket_count;
        name_bytes += name.size();
    }
    buckets_.reserve(bucket_count);
    names_.reserve(name_bytes);
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const std::string_view name = name_of_position(positions_[i]);
        if (!buckets_.empty() && name_of(buckets_.back()) == name) continue;
        buckets_.push_back(Bucket{names_.size(), static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(i)});
        names_.append(name);
    }
}

std::string_view RuleBuckets::name_of(const Bucket& bucket) const {
    return std::string_view(names_).substr(bucket.name_offset, bucket.name_length);
}

void RuleBuckets::append(std::string_view name, std::vector<std::uint32_t>& out) const {
    const auto it = std::lower_bound(buckets_.begin(), buckets_.end(), name,
                                     [this](const Bucket& bucket, std::string_view key) { return name_of(bucket) < key; });
    if (it == buckets_.end() || name_of(*it) != name) return;
    const std::uint32_t end = it + 1 == buckets_.end() ? static_cast<std::uint32_t>(positions_.size()) : (it + 1)->first;
    out.insert(out.end(), positions_.begin() + it->first, positions_.begin() + end);
}

LazySelector& LazySelector::operator=(LazySelector&& other) noexcept {
    delete parsed_.exchange(other.parsed_.exchange(nullptr));
    return *this;
}

LazySelector& LazySelector::operator=(const LazySelector& other) noexcept {
    if (this != &other) delete parsed_.exchange(nullptr);
    return *this;
}

LazySelector::~LazySelector() { delete parsed_.load(); }

const css::ComplexSelector& LazySelector::get(std::string_view text) const {
    if (const css::ComplexSelector* parsed = parsed_.load(std::memory_order_acquire)) return *parsed;
    std::optional<css::ComplexSelector> selector = css::parse_complex_selector(text);
    QM_VERIFY(selector.has_value());
    auto fresh = std::make_unique<const css::ComplexSelector>(std::move(*selector));
    const css::ComplexSelector* expected = nullptr;
    // The first reader to finish keeps its parse; a later one drops its own and reads that.
    if (parsed_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *expected;
}

StoredSelector store_selector_text(std::string& texts, std::string_view text, const css::ComplexSelector& selector) {
    const RuleKey key = rule_key(selector);
    const StoredSelector stored{
        {texts.size(), static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(key.name.size())}, key.kind};
    texts.append(text);
    texts.append(key.name);
    return stored;
}

RuleIndex build_rule_index(std::span<const CompiledStyleRule> rules, std::string_view selector_texts,
                           IndexedRules which) {
    const auto filed = [which](const CompiledStyleRule& rule) {
        return which == IndexedRules::All || rule.pseudo_element != css::PseudoElement::None;
    };
    // Counted first so that each list is allocated once at its size.
    std::size_t per_kind[4] = {0, 0, 0, 0};
    for (const CompiledStyleRule& rule : rules)
        if (filed(rule)) ++per_kind[static_cast<std::size_t>(rule.index_key_kind)];
    std::vector<std::uint32_t> positions[4];
    for (std::size_t kind = 0; kind < 4; ++kind) positions[kind].reserve(per_kind[kind]);
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (filed(rules[i]))
            positions[static_cast<std::size_t>(rules[i].index_key_kind)].push_back(static_cast<std::uint32_t>(i));
    const auto name_of = [&](std::uint32_t position) { return index_key_name(rules[position], selector_texts); };
    RuleIndex index;
    index.by_id = RuleBuckets(std::move(positions[static_cast<std::size_t>(IndexKeyKind::Id)]), name_of);
    index.by_class = RuleBuckets(std::move(positions[static_cast<std::size_t>(IndexKeyKind::Class)]), name_of);
    index.by_tag = RuleBuckets(std::move(positions[static_cast<std::size_t>(IndexKeyKind::Tag)]), name_of);
    index.universal = std::move(positions[static_cast<std::size_t>(IndexKeyKind::Universal)]);
    return index;
}

void collect_candidate_rules(const RuleIndex& index, const css::ElementInfo& element, std::vector<std::uint32_t>& out) {
    out.clear();
    if (element.id) index.by_id.append(*element.id, out);
    for (const std::string& name : element.classes) index.by_class.append(name, out);
    index.by_tag.append(element.tag, out);
    out.insert(out.end(), index.universal.begin(), index.universal.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace qm::style
