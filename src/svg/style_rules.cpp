#include "svg/style_rules.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "css/value_split.h"
#include "svg/words.h"

namespace qm::svg {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_selector_name_char(char c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}

std::string_view take_name(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && is_selector_name_char(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

std::optional<SvgCompoundSelector> parse_compound(std::string_view text) {
    SvgCompoundSelector compound;
    std::size_t pos = 0;
    if (text.front() == '*') {
        pos = 1;
    } else if (is_ascii_letter(text.front()) || text.front() == '_') {
        compound.type_lower = ascii_lowercase(take_name(text, pos));
    }
    while (pos < text.size()) {
        const char marker = text[pos++];
        if (marker != '#' && marker != '.') return std::nullopt;
        const std::string_view name = take_name(text, pos);
        if (name.empty()) return std::nullopt;
        if (marker == '#') {
            if (compound.id) return std::nullopt;
            compound.id = std::string(name);
        } else {
            compound.classes.emplace_back(name);
        }
    }
    return compound;
}

std::optional<SvgStyleRule> parse_selector(std::string_view selector) {
    SvgStyleRule rule;
    for (std::string_view word : split_ascii_words(selector)) {
        if (word.find_first_of(":[]>+~") != std::string_view::npos) return std::nullopt;
        auto compound = parse_compound(word);
        if (!compound) return std::nullopt;
        if (compound->id) ++rule.ids;
        rule.classes = static_cast<std::uint16_t>(rule.classes + compound->classes.size());
        if (compound->type_lower) ++rule.types;
        rule.compounds.push_back(std::move(*compound));
    }
    if (rule.compounds.empty()) return std::nullopt;
    return rule;
}

bool compound_matches(const SvgCompoundSelector& compound, const XmlDocument& doc, std::size_t element) {
    if (compound.type_lower && !ascii_equal_ignore_case(*compound.type_lower, xml_local_name(doc, element)))
        return false;
    if (compound.id && xml_attribute(doc, element, "id") != std::optional<std::string_view>(*compound.id))
        return false;
    if (!compound.classes.empty()) {
        const auto class_attribute = xml_attribute(doc, element, "class");
        if (!class_attribute) return false;
        const auto words = split_ascii_words(*class_attribute);
        for (const auto& wanted : compound.classes)
            if (std::find(words.begin(), words.end(), wanted) == words.end()) return false;
    }
    return true;
}

// Every ancestor visited counts a step.
bool rule_matches(const SvgStyleRule& rule, const XmlDocument& doc, std::size_t element, std::uint64_t& steps) {
    if (!compound_matches(rule.compounds.back(), doc, element)) return false;
    std::optional<std::size_t> current = element;
    for (std::size_t i = rule.compounds.size() - 1; i-- > 0;) {
        do {
            current = doc.elements[*current].parent;
            ++steps;
        } while (current && !compound_matches(rule.compounds[i], doc, *current));
        if (!current) return false;
    }
    return true;
}

void add_candidates(const std::unordered_map<std::string, std::vector<std::size_t>>& index, std::string_view key,
                    std::vector<std::size_t>& out) {
    const auto it = index.find(std::string(key));
    if (it != index.end()) out.insert(out.end(), it->second.begin(), it->second.end());
}

}  // namespace

void compile_svg_style_rules(const std::vector<css::CssRule>& rules, std::vector<SvgStyleRule>& out,
                             std::uint32_t& order) {
    for (const auto& rule : rules) {
        if (rule.kind == css::CssRuleKind::AtRule) {
            // Nesting is bounded by the CSS parser's at-rule limit.
            if (rule.at_rule->name == "media" && rule.at_rule->block.kind == css::AtRuleBlockKind::Rules)
                compile_svg_style_rules(rule.at_rule->block.rules, out, order);
            continue;
        }
        if (!rule.declarations.empty()) {
            const std::vector<css::Declaration> declarations = rule.declarations.unpack();
            std::vector<std::string> selectors = css::split_top_level_commas(rule.selector_text);
            for (const auto& selector : selectors) {
                const std::string_view trimmed = trim_white_space(selector);
                if (trimmed.empty()) continue;
                auto compiled = parse_selector(trimmed);
                if (!compiled) continue;
                compiled->declarations = declarations;
                compiled->order = order;
                out.push_back(std::move(*compiled));
            }
        }
        ++order;
    }
}

SvgRuleSet::SvgRuleSet(std::vector<SvgStyleRule> rules) : rules_(std::move(rules)) {
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const auto& key = rules_[i].compounds.back();
        if (key.id) by_id_[*key.id].push_back(i);
        else if (!key.classes.empty()) by_class_[key.classes.front()].push_back(i);
        else if (key.type_lower) by_type_[*key.type_lower].push_back(i);
        else universal_.push_back(i);
    }
}

std::optional<std::vector<const SvgStyleRule*>> SvgRuleSet::matching(const XmlDocument& doc, std::size_t element,
                                                                     std::uint64_t budget, std::uint64_t& steps) const {
    std::vector<std::size_t> candidates = universal_;
    if (!by_id_.empty())
        if (const auto id = xml_attribute(doc, element, "id")) add_candidates(by_id_, *id, candidates);
    if (!by_class_.empty())
        if (const auto classes = xml_attribute(doc, element, "class")) {
            auto words = split_ascii_words(*classes);
            std::sort(words.begin(), words.end());
            words.erase(std::unique(words.begin(), words.end()), words.end());
            for (std::string_view word : words) add_candidates(by_class_, word, candidates);
        }
    if (!by_type_.empty()) add_candidates(by_type_, ascii_lowercase(xml_local_name(doc, element)), candidates);
    // Index order is source order, so sorting indices keeps the stable order of equal keys.
    std::sort(candidates.begin(), candidates.end());
    std::vector<const SvgStyleRule*> matched;
    for (std::size_t index : candidates) {
        ++steps;
        if (rule_matches(rules_[index], doc, element, steps)) matched.push_back(&rules_[index]);
        if (steps > budget) return std::nullopt;
    }
    std::stable_sort(matched.begin(), matched.end(), [](const SvgStyleRule* a, const SvgStyleRule* b) {
        if (a->ids != b->ids) return a->ids < b->ids;
        if (a->classes != b->classes) return a->classes < b->classes;
        if (a->types != b->types) return a->types < b->types;
        return a->order < b->order;
    });
    return matched;
}

}  // namespace qm::svg
