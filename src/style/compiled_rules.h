#pragma once
// The style rules of a compiled stylesheet as the cascade reads them: one record per selector
// of a rule with the rule's declaration block (its normal or its important part), and the
// index that finds the rules that may match an element by the rightmost compound's id, class
// or tag, so that rules that cannot match cost nothing per element.

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/contexts.h"
#include "css/element_info.h"
#include "css/selector.h"
#include "style/deferred_block.h"

namespace qm::style {

// (ids; classes, attributes and pseudo-classes; types), compared in that order. Sums wrap
// modulo 65536.
struct Specificity {
    std::uint16_t ids = 0;
    std::uint16_t classes = 0;
    std::uint16_t types = 0;
    friend auto operator<=>(const Specificity&, const Specificity&) = default;
};

[[nodiscard]] Specificity compound_specificity(const css::CompoundSelector& compound);
// The component-wise sum over the selector's compounds.
[[nodiscard]] Specificity selector_specificity(const css::ComplexSelector& selector);
// The pseudo-element the selector names (its compounds in order, nested selector lists depth
// first; the first found counts), or None.
[[nodiscard]] css::PseudoElement selector_pseudo_element(const css::ComplexSelector& selector);

// The @container and @scope blocks around a rule, shared by every rule of one block: most rules
// sit in none, and a large sheet would pay for two empty lists per rule.
struct RuleContainment {
    std::vector<css::ContainerContext> containers;  // outermost first
    std::vector<css::ScopeContext> scopes;          // outermost first
};

// A rule's selector, parsed again from the rule's text when the rule is first tried: a parsed
// selector costs a few hundred bytes, and most rules of a large sheet are never tried. Safe
// from several threads; moved or copied only while a sheet is built. A copy starts unparsed:
// the parse stays with the rule that made it.
class LazySelector {
public:
    LazySelector() = default;
    LazySelector(LazySelector&& other) noexcept : parsed_(other.parsed_.exchange(nullptr)) {}
    LazySelector& operator=(LazySelector&& other) noexcept;
    LazySelector(const LazySelector&) noexcept {}
    LazySelector& operator=(const LazySelector& other) noexcept;
    ~LazySelector();

    // `text` is the text the rule was compiled from, which parsed then.
    const css::ComplexSelector& get(std::string_view text) const;

private:
    // Owned; an atomic pointer because the first readers may race to fill it.
    mutable std::atomic<const css::ComplexSelector*> parsed_{nullptr};
};

// Where a rule waits in the index: under the rightmost compound's id, else its first class,
// else its tag; the rest under none.
enum class IndexKeyKind : std::uint8_t { Id = 0, Class = 1, Tag = 2, Universal = 3 };

// Where a rule's selector text (trimmed, letter case kept) stands in the sheet's selector texts;
// the name the rule is indexed under follows it there.
struct SelectorTextSpan {
    std::size_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t index_key_length = 0;
};

struct StoredSelector {
    SelectorTextSpan text;
    IndexKeyKind index_key_kind = IndexKeyKind::Universal;
};

// Appends the selector's text, then the name it is indexed under, to `texts`.
[[nodiscard]] StoredSelector store_selector_text(std::string& texts, std::string_view text,
                                                 const css::ComplexSelector& selector);

struct CompiledStyleRule {
    std::optional<std::uint32_t> layer;          // absent for unlayered rules
    std::shared_ptr<const DeferredBlock> style;  // shared by every selector of the rule
    const RuleContainment* containment = nullptr;  // owned by the sheet; null outside any @container or @scope
    LazySelector selector;
    SelectorTextSpan text;
    std::uint32_t source_order = 0;
    Specificity specificity;
    css::PseudoElement pseudo_element = css::PseudoElement::None;
    IndexKeyKind index_key_kind = IndexKeyKind::Universal;
    bool reverts_layer = false;   // the block asks for revert-layer on some property
    bool reverts_origin = false;  // the block asks for revert on some property
    // Whether the match may tell apart elements alike in themselves and their ancestors: it reads
    // places among siblings, siblings or descendants, or a @container or @scope condition.
    bool position_sensitive = false;
};

// Rule positions grouped by a name, looked up by that name. The names' bytes share one buffer and
// the positions one list, so a sheet of many one-class rules pays a few bytes a rule here rather
// than a map node and a vector each.
class RuleBuckets {
public:
    RuleBuckets() = default;
    // Files each of `positions` under the name `name_of` gives it.
    RuleBuckets(std::vector<std::uint32_t> positions, const std::function<std::string_view(std::uint32_t)>& name_of);

    // Appends the positions filed under `name`, ascending.
    void append(std::string_view name, std::vector<std::uint32_t>& out) const;

private:
    // A bucket's positions run to the next bucket's first.
    struct Bucket {
        std::size_t name_offset = 0;
        std::uint32_t name_length = 0;
        std::uint32_t first = 0;  // into positions_
    };
    std::string_view name_of(const Bucket& bucket) const;

    std::string names_;
    std::vector<Bucket> buckets_;  // ascending by name
    std::vector<std::uint32_t> positions_;
};

// Rule positions by the rightmost compound's id, else its first class, else its tag; the
// rest (universal, pseudo-class only) in one list that every element visits.
struct RuleIndex {
    RuleBuckets by_id;
    RuleBuckets by_class;
    RuleBuckets by_tag;
    std::vector<std::uint32_t> universal;
};

// Which of a list's rules an index files, under their positions in the whole list.
enum class IndexedRules : std::uint8_t { All, PseudoElementRules };

// `selector_texts` holds the rules' texts and the names they are indexed under.
[[nodiscard]] RuleIndex build_rule_index(std::span<const CompiledStyleRule> rules, std::string_view selector_texts,
                                         IndexedRules which = IndexedRules::All);

// The positions the element's id, classes and tag and the universal list name, ascending and
// without duplicates, written into `out` (cleared first).
void collect_candidate_rules(const RuleIndex& index, const css::ElementInfo& element, std::vector<std::uint32_t>& out);

}  // namespace qm::style
