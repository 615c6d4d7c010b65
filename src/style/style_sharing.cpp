#include "style/style_sharing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "style/presentational_hints.h"

namespace qm::style {

namespace {

// An inline block, a presentational hint or an attr() value may read any attribute.
bool reads_any_attribute(const CompiledStylesheet& sheet, const css::ElementInfo& element) {
    return sheet.values_read_attributes || element.attributes.contains("style") || has_presentational_hints(element);
}

}  // namespace

StyleSharingCache::StyleSharingCache(const CascadeContext& context) : context_(context) {}

bool StyleSharingCache::shareable(const css::ElementInfo& element, std::span<const css::ElementInfo> ancestors) const {
    // The root's cascade adds the root-only blocks and sets the root font sizes.
    return !ancestors.empty() && element.is_root == 0;
}

StyleSharingCache::Identity StyleSharingCache::identity_of(const css::ElementInfo& element) const {
    const CompiledStylesheet& sheet = context_.stylesheet();
    Identity identity;
    identity.all_attributes = reads_any_attribute(sheet, element);
    css::ElementInfo& record = identity.record;
    record.container_width = element.container_width;
    record.container_height = element.container_height;
    record.container_inline_size = element.container_inline_size;
    record.container_block_size = element.container_block_size;
    record.tag = element.tag;
    record.classes = element.classes;
    record.container_names = element.container_names;
    record.id = element.id;
    record.lang = element.lang;
    record.dir = element.dir;
    if (identity.all_attributes) {
        record.attributes = element.attributes;
    } else {
        for (const std::string& name : sheet.selector_attribute_names)
            if (const auto found = element.attributes.find(name); found != element.attributes.end())
                record.attributes.insert(*found);
    }
    record.is_root = element.is_root;
    record.is_empty = element.is_empty;
    record.is_defined = element.is_defined;
    record.container_type = element.container_type;
    return identity;
}

bool StyleSharingCache::same_identity(const Identity& kept, const css::ElementInfo& element) const {
    const css::ElementInfo& k = kept.record;
    if (k.tag != element.tag || k.id != element.id || k.classes != element.classes || k.lang != element.lang ||
        k.dir != element.dir || k.is_root != element.is_root || k.is_empty != element.is_empty ||
        k.is_defined != element.is_defined || k.container_type != element.container_type ||
        k.container_names != element.container_names || k.container_width != element.container_width ||
        k.container_height != element.container_height || k.container_inline_size != element.container_inline_size ||
        k.container_block_size != element.container_block_size)
        return false;
    const CompiledStylesheet& sheet = context_.stylesheet();
    const bool all_attributes = reads_any_attribute(sheet, element);
    if (all_attributes != kept.all_attributes) return false;
    if (all_attributes) return k.attributes == element.attributes;
    for (const std::string& name : sheet.selector_attribute_names) {
        const auto mine = element.attributes.find(name);
        const auto theirs = k.attributes.find(name);
        const bool has_mine = mine != element.attributes.end();
        if (has_mine != (theirs != k.attributes.end())) return false;
        if (has_mine && mine->second != theirs->second) return false;
    }
    return true;
}

std::size_t StyleSharingCache::identity_index(const css::ElementInfo& element) {
    for (std::size_t i = 0; i < identities_.size(); ++i)
        if (same_identity(identities_[i], element)) return i;
    identities_.push_back(identity_of(element));
    return identities_.size() - 1;
}

std::vector<bool> StyleSharingCache::matches_of(std::span<const CompiledStyleRule* const> rules,
                                                const css::ElementInfo& element,
                                                std::span<const css::ElementInfo> ancestors) const {
    std::vector<bool> matches;
    matches.reserve(rules.size());
    for (const CompiledStyleRule* rule : rules)
        matches.push_back(rule_applies(context_, *rule, element, ancestors, css::PseudoElement::None));
    return matches;
}

std::shared_ptr<const ComputedStyle> StyleSharingCache::find(const css::ElementInfo& element,
                                                             html::NamespaceId namespace_id,
                                                             std::span<const css::ElementInfo> ancestors,
                                                             const ComputedStyle* parent) {
    // Alike elements have the same candidate rules (the index reads only tag, id and classes),
    // so the telling ones are tried once for every variant alike to this element.
    std::optional<std::vector<bool>> matches;
    // Each kept identity is compared once with the element and once with the parent: -1 not
    // yet, then 0 or 1.
    std::array<std::int8_t, 2 * kMaxVariants> element_alike;
    std::array<std::int8_t, 2 * kMaxVariants> parent_alike;
    element_alike.fill(-1);
    parent_alike.fill(-1);
    const auto alike = [this](std::int8_t& known, std::size_t index, const css::ElementInfo& record) {
        if (known < 0) known = same_identity(identities_[index], record) ? 1 : 0;
        return known == 1;
    };
    for (const Variant& variant : variants_) {
        if (variant.parent_style.get() != parent || variant.namespace_id != namespace_id ||
            !alike(element_alike[variant.element], variant.element, element) ||
            !alike(parent_alike[variant.parent], variant.parent, ancestors.back()))
            continue;
        if (!matches) matches = matches_of(variant.telling_rules, element, ancestors);
        if (*matches != variant.telling_matches) continue;
        ++hits_;
        return variant.style;
    }
    ++misses_;
    return nullptr;
}

void StyleSharingCache::remember(const css::ElementInfo& element, html::NamespaceId namespace_id,
                                 std::span<const css::ElementInfo> ancestors,
                                 const std::shared_ptr<const ComputedStyle>& parent,
                                 std::shared_ptr<const ComputedStyle> style) {
    Variant variant;
    variant.namespace_id = namespace_id;
    variant.element = identity_index(element);
    variant.parent = identity_index(ancestors.back());
    variant.parent_style = parent;
    std::vector<std::uint32_t> candidates;
    for (const bool important : {false, true}) {
        const CompiledStylesheet& sheet = context_.stylesheet();
        const auto& rules = important ? sheet.important_rules : sheet.normal_rules;
        collect_candidate_rules(important ? context_.styles().important_index : context_.styles().normal_index,
                                element, candidates);
        for (const std::uint32_t position : candidates) {
            if (position >= rules.size()) continue;
            const CompiledStyleRule& rule = rules[position];
            if (rule.position_sensitive && rule.pseudo_element == css::PseudoElement::None)
                variant.telling_rules.push_back(&rule);
        }
    }
    variant.telling_matches = matches_of(variant.telling_rules, element, ancestors);
    variant.style = std::move(style);
    variants_.push_back(std::move(variant));
}

}  // namespace qm::style
