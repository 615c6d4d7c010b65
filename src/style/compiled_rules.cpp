#include "style/compiled_rules.h"

#include <algorithm>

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

enum class KeyKind : std::uint8_t { Id = 0, Class = 1, Tag = 2, Universal = 3 };

struct RuleKey {
    KeyKind kind = KeyKind::Universal;
    std::string_view name;
};

// Where a rule waits in the index: the rightmost compound's id, first class or tag.
RuleKey rule_key(const css::ComplexSelector& selector) {
    if (selector.compounds.empty()) return {};
    const css::CompoundSelector& rightmost = selector.compounds.back();
    if (rightmost.id) return {KeyKind::Id, *rightmost.id};
    if (!rightmost.classes.empty()) return {KeyKind::Class, rightmost.classes.front()};
    if (rightmost.tag && *rightmost.tag != "*") return {KeyKind::Tag, *rightmost.tag};
    return {};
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

RuleBuckets::RuleBuckets(std::vector<Entry> entries) {
    // Each name's positions ascending; sorting by both needs no scratch buffer, unlike a stable sort.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.name != b.name ? a.name < b.name : a.position < b.position;
    });
    // Sized exactly up front: the table is built while the parsed stylesheet and the compiled
    // rules are still held, so growth by doubling would add to the peak.
    std::size_t bucket_count = 0, name_bytes = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].name == entries[i - 1].name) continue;
        ++bucket_count;
        name_bytes += entries[i].name.size();
    }
    buckets_.reserve(bucket_count);
    names_.reserve(name_bytes);
    positions_.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (buckets_.empty() || name_of(buckets_.back()) != entry.name) {
            buckets_.push_back(Bucket{names_.size(), static_cast<std::uint32_t>(entry.name.size()),
                                      static_cast<std::uint32_t>(positions_.size()), 0});
            names_.append(entry.name);
        }
        positions_.push_back(entry.position);
        ++buckets_.back().count;
    }
}

std::string_view RuleBuckets::name_of(const Bucket& bucket) const {
    return std::string_view(names_).substr(bucket.name_offset, bucket.name_length);
}

void RuleBuckets::append(std::string_view name, std::vector<std::uint32_t>& out) const {
    const auto it = std::lower_bound(buckets_.begin(), buckets_.end(), name,
                                     [this](const Bucket& bucket, std::string_view key) { return name_of(bucket) < key; });
    if (it == buckets_.end() || name_of(*it) != name) return;
    const auto first = positions_.begin() + it->first;
    out.insert(out.end(), first, first + it->count);
}

RuleIndex build_rule_index(std::span<const CompiledStyleRule> rules) {
    // Counted first so that each list is allocated once at its size.
    std::size_t per_kind[4] = {0, 0, 0, 0};
    for (const CompiledStyleRule& rule : rules) ++per_kind[static_cast<std::size_t>(rule_key(rule.selector).kind)];
    std::vector<RuleBuckets::Entry> entries[3];
    for (std::size_t kind = 0; kind < 3; ++kind) entries[kind].reserve(per_kind[kind]);
    RuleIndex index;
    index.universal.reserve(per_kind[static_cast<std::size_t>(KeyKind::Universal)]);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const RuleKey key = rule_key(rules[i].selector);
        const auto position = static_cast<std::uint32_t>(i);
        if (key.kind == KeyKind::Universal) index.universal.push_back(position);
        else entries[static_cast<std::size_t>(key.kind)].push_back({key.name, position});
    }
    index.by_id = RuleBuckets(std::move(entries[static_cast<std::size_t>(KeyKind::Id)]));
    index.by_class = RuleBuckets(std::move(entries[static_cast<std::size_t>(KeyKind::Class)]));
    index.by_tag = RuleBuckets(std::move(entries[static_cast<std::size_t>(KeyKind::Tag)]));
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
