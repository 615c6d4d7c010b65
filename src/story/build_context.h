#pragma once
// StoryBuildContext: the state of one story build that changes as elements are built in
// document order (CSS counters and the quotation depth) beside the read-only cross-reference
// maps that target-text() and target-counter() look ids up in, and the record of counter values
// at element ids that target-counter() reads for named counters. Builders take it by reference;
// generated content that must not leak its changes works on a copy, which copies the counters
// and the quote depth and shares the maps and the record.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "story/target_counters.h"

namespace qm::story {

// Counter name (case-sensitive) to its nested instances, innermost last. A name is present
// only while it has an instance.
using CounterScopes = std::unordered_map<std::string, std::vector<std::int32_t>>;
// Element id (without "#") to the element's text, white space collapsed.
using CrossReferenceTexts = std::unordered_map<std::string, std::string>;
// Element id to the page it was placed on in an earlier pass.
using CrossReferencePages = std::unordered_map<std::string, std::int32_t>;

struct StoryBuildContext {
    CounterScopes counters;
    // One list per open element, outermost first (the first for the document's top level): the
    // counters that the counter-reset of the element's children made and that its later children
    // still see, since a counter's scope takes in the following siblings of the element that
    // made it (CSS Lists 3 §4.4).
    std::vector<std::vector<std::string>> sibling_scopes = std::vector<std::vector<std::string>>(1);
    std::shared_ptr<const CrossReferenceTexts> cross_reference_texts = std::make_shared<CrossReferenceTexts>();
    std::shared_ptr<const CrossReferencePages> cross_reference_pages = std::make_shared<CrossReferencePages>();
    // Null when the stylesheet's target-counter() calls name no counter but page.
    std::shared_ptr<CounterTargets> counter_targets;
    std::uint32_t quote_depth = 0;
    // Within a running element: its page counters are written by each page that shows it.
    bool in_running_element = false;
};

}  // namespace qm::story
