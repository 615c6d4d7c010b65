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

// Where a rule waits in the index: the rightmost compound's id, first class or tag.
void index_rule(RuleIndex& index, const css::CompoundSelector& rightmost, std::uint32_t position) {
    if (rightmost.id) {
        index.by_id[*rightmost.id].push_back(position);
    } else if (!rightmost.classes.empty()) {
        index.by_class[rightmost.classes.front()].push_back(position);
    } else if (rightmost.tag && *rightmost.tag != "*") {
        index.by_tag[*rightmost.tag].push_back(position);
    } else {
        index.universal.push_back(position);
    }
}

void append_bucket(const std::unordered_map<std::string, std::vector<std::uint32_t>>& map, const std::string& key,
                   std::vector<std::uint32_t>& out) {
    const auto it = map.find(key);
    if (it != map.end()) out.insert(out.end(), it->second.begin(), it->second.end());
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

RuleIndex build_rule_index(std::span<const CompiledStyleRule> rules) {
    RuleIndex index;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const auto& compounds = rules[i].selector.compounds;
        const auto position = static_cast<std::uint32_t>(i);
        if (compounds.empty()) {
            index.universal.push_back(position);
        } else {
            index_rule(index, compounds.back(), position);
        }
    }
    return index;
}

void collect_candidate_rules(const RuleIndex& index, const css::ElementInfo& element, std::vector<std::uint32_t>& out) {
    out.clear();
    if (element.id) append_bucket(index.by_id, *element.id, out);
    for (const std::string& name : element.classes) append_bucket(index.by_class, name, out);
    append_bucket(index.by_tag, element.tag, out);
    out.insert(out.end(), index.universal.begin(), index.universal.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace qm::style
