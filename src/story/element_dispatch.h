#pragma once
// The element dispatcher: one DOM node into its story items. It styles the element, applies its
// counters and generated content, picks the builder by display and tag, and adds the wrappers
// (float, clear, position), named strings, running elements, flex-item values and owner
// metadata that the element asks for.

#include "html/dom.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// A text node gives the items of its text (both ends trimmed, block items); comments and
// doctypes give nothing. The ancestor list holds the node's enclosing elements. A child walk
// that wraps table-internal boxes standing outside a table into anonymous tables passes
// `table_part`: such an element (not floated, not absolutely positioned) then gives no items and
// sets it, and the walk builds it with its neighbours. `resolved`: the element's style against
// `parent`, when a test of the parent's subtree resolved it already.
[[nodiscard]] StoryItems html_element_to_story(const html::NodeRef& node, const style::ComputedStyle& parent,
                                               BuildEnv& env, StoryBuildContext& context, bool* table_part = nullptr,
                                               std::unique_ptr<style::ComputedStyle> resolved = nullptr);

// The wrappers that place an element's box, for a builder that walks its children itself as
// the dispatcher would: absolute or relative positioning, else its float (a flex or grid item
// neither floats nor clears), then its clearance, named strings and running element.
[[nodiscard]] StoryItems place_element_box(StoryItems items, const html::NodeRef& node, const css::ElementInfo& info,
                                           const style::ComputedStyle& style, bool flex_item, BuildEnv& env);
// A box fixed to the page (and not a running element) leaves the flow for every page: its items
// move to the engine's fixed boxes and true is returned; any other keeps its items.
[[nodiscard]] bool hoists_fixed_box(StoryItems& items, const style::ComputedStyle& style, BuildEnv& env);
// The flex basis of a flex or grid item: its flex-basis when definite, else its height in a
// column flex container (its width otherwise) when that is definite.
[[nodiscard]] std::optional<css::CssLength> flex_item_basis(const style::ComputedStyle& style,
                                                            const style::ComputedStyle& parent);

// Applies the element's counter-reset, counter-increment and counter-set, with the start value
// of each reversed() reset without a value computed from the element's subtree so that the
// counter counts down to the usual end. Returns the names of the instances created. The
// ancestor list must not hold the element.
[[nodiscard]] std::vector<std::string> apply_element_counters(const html::NodeRef& element, const css::ElementInfo& info,
                                                              const style::ComputedStyle& style, BuildEnv& env,
                                                              StoryBuildContext& context);

// The counter changes of an element whose content its builder walks itself (a table part): they
// apply on entry, with the element's id recorded for target-counter(), and the instances made
// inside it end when the scope does, as for any element the dispatcher builds.
class ElementCounterScope {
public:
    ElementCounterScope(const html::NodeRef& element, const css::ElementInfo& info, const style::ComputedStyle& style,
                        BuildEnv& env, StoryBuildContext& context);
    ~ElementCounterScope();
    ElementCounterScope(const ElementCounterScope&) = delete;
    ElementCounterScope& operator=(const ElementCounterScope&) = delete;

private:
    StoryBuildContext& context_;
    std::vector<std::string> names_;
};

}  // namespace qm::story
