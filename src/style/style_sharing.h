#pragma once
// Style sharing between alike elements: an element takes the computed style of an earlier one
// when nothing the selectors or the cascade read tells the two apart, so that the rows and cells
// of a table are matched and cascaded once per variant rather than once each.
//
// Two elements are alike when they have the same namespace, tag, id, classes, inherited lang and
// dir, root, empty and defined flags, container fields, and the same values of every attribute a
// selector tests (of every attribute, when a value reads attributes or the element has a style
// attribute); when their parents are alike in the same way; when they inherit from the same
// parent style object; and when every candidate rule that may tell alike elements apart by
// position, relatives or containers matches both or neither. The rules a cascade applies are then
// the same, and so is its result.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "css/element_info.h"
#include "html/dom.h"
#include "style/cascade.h"

namespace qm::style {

class StyleSharingCache {
public:
    // At most this many variants are kept; later ones resolve unshared.
    static constexpr std::size_t kMaxVariants = 16;

    // The context must outlive the cache.
    explicit StyleSharingCache(const CascadeContext& context);

    // The style of the element: an alike earlier element's, or else `resolve()`'s, which is then
    // kept. Every element offered to one cache must have the same ancestors as the others but
    // for the nearest one (`ancestors` outermost first, the parent last).
    template <typename Resolve>
    std::shared_ptr<const ComputedStyle> share_or_resolve(const css::ElementInfo& element,
                                                          html::NamespaceId namespace_id,
                                                          std::span<const css::ElementInfo> ancestors,
                                                          const std::shared_ptr<const ComputedStyle>& parent,
                                                          const Resolve& resolve) {
        if (!shareable(element, ancestors)) {
            ++misses_;
            return resolve();
        }
        if (std::shared_ptr<const ComputedStyle> shared = find(element, namespace_id, ancestors, parent.get()))
            return shared;
        std::shared_ptr<const ComputedStyle> style = resolve();
        if (variants_.size() < kMaxVariants) remember(element, namespace_id, ancestors, parent, style);
        return style;
    }

    // Forgets every variant.
    void clear() {
        variants_.clear();
        identities_.clear();
    }

    std::size_t hits() const { return hits_; }
    std::size_t misses() const { return misses_; }

private:
    // A record trimmed to what the comparison reads: no relatives, and only the attributes it
    // compares.
    struct Identity {
        css::ElementInfo record;
        bool all_attributes = false;
    };
    struct Variant {
        html::NamespaceId namespace_id = html::NamespaceId::Xhtml;
        // Indexes into identities_: variants that differ only in the telling matches, or that
        // share a parent, keep one identity, which a lookup compares once.
        std::size_t element = 0;
        std::size_t parent = 0;
        // Held so that no other style can take its address while the variant is kept.
        std::shared_ptr<const ComputedStyle> parent_style;
        // The candidate rules that may tell alike elements apart, and which of them matched.
        std::vector<const CompiledStyleRule*> telling_rules;
        std::vector<bool> telling_matches;
        std::shared_ptr<const ComputedStyle> style;
    };

    bool shareable(const css::ElementInfo& element, std::span<const css::ElementInfo> ancestors) const;
    std::shared_ptr<const ComputedStyle> find(const css::ElementInfo& element, html::NamespaceId namespace_id,
                                              std::span<const css::ElementInfo> ancestors,
                                              const ComputedStyle* parent);
    void remember(const css::ElementInfo& element, html::NamespaceId namespace_id,
                  std::span<const css::ElementInfo> ancestors, const std::shared_ptr<const ComputedStyle>& parent,
                  std::shared_ptr<const ComputedStyle> style);
    Identity identity_of(const css::ElementInfo& element) const;
    // The index of the kept identity alike to the element's, kept first when there is none.
    std::size_t identity_index(const css::ElementInfo& element);
    bool same_identity(const Identity& kept, const css::ElementInfo& element) const;
    std::vector<bool> matches_of(std::span<const CompiledStyleRule* const> rules, const css::ElementInfo& element,
                                 std::span<const css::ElementInfo> ancestors) const;

    const CascadeContext& context_;
    std::vector<Identity> identities_;
    std::vector<Variant> variants_;
    std::size_t hits_ = 0;
    std::size_t misses_ = 0;
};

}  // namespace qm::style
