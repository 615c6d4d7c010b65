#pragma once
// The elements a finding speaks about: where each one is in the document and a short excerpt of
// what it shows, so that a report names the offending elements rather than only counting them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_finding.h"
#include "html/dom.h"

namespace qm::audit {

struct ElementEvidence {
    // A selector of the element from the root: tag names joined by " > ", each with its id
    // ("p#intro"), else its place among siblings of its name when it has some ("li:nth-of-type(2)").
    std::string path;
    std::string tag;
    std::string excerpt;     // the first 48 characters of what identifies it (its text, an image's source)
    std::string_view problem;  // why it is named, a fixed word of the rule ("missing_alt")
    friend bool operator==(const ElementEvidence&, const ElementEvidence&) = default;
};

// Offending elements kept per signal; the signal's count covers them all.
inline constexpr std::size_t kMaxElementEvidence = 64;

[[nodiscard]] std::string element_path(const html::NodeRef& element);

// The evidence of one element; `shown` is normalised for white space and cut to an excerpt.
[[nodiscard]] ElementEvidence element_evidence(const html::NodeRef& element, std::string_view shown,
                                               std::string_view problem);

// Appends the element to `list` unless kMaxElementEvidence are kept already.
void keep_element_evidence(std::vector<ElementEvidence>& list, const html::NodeRef& element, std::string_view shown,
                           std::string_view problem);

// One evidence item per element: its path as the selector and the values "dom_path", "tag",
// "text" and "problem"; after them, when `total` counts more than were kept, the count of the
// others under "further_elements_omitted" on the last item.
void append_element_evidence(std::vector<AuditEvidence>& evidence, std::span<const ElementEvidence> elements,
                             std::size_t total);

}  // namespace qm::audit
