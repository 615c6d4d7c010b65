#include "audit/element_evidence.h"

#include <algorithm>

#include "audit/a11y_text.h"
#include "base/keyword_text.h"
#include "trace/pagination_marks.h"

namespace qm::audit {

namespace {

using html::Node;
using html::NodeRef;

// "tag#id", or "tag:nth-of-type(n)" when a sibling has the same name, or the bare tag.
std::string path_step(const NodeRef& element) {
    const std::string tag = ascii_lowercase(element->local_name());
    if (const std::optional<std::string_view> id = element->attribute("id"); !is_blank(id))
        return tag + "#" + std::string(trim_white_space(*id));
    const std::optional<NodeRef> parent = Node::parent(element);
    if (!parent) return tag;
    std::size_t position = 0;
    std::size_t same_named = 0;
    for (const NodeRef& sibling : Node::children(*parent)) {
        if (!sibling->is_element() || ascii_lowercase(sibling->local_name()) != tag) continue;
        ++same_named;
        if (sibling.get() == element.get()) position = same_named;
    }
    if (same_named < 2) return tag;
    return tag + ":nth-of-type(" + std::to_string(position) + ")";
}

}  // namespace

std::string element_path(const NodeRef& element) {
    std::vector<std::string> steps;
    for (std::optional<NodeRef> at = element; at && (*at)->is_element(); at = Node::parent(*at)) {
        steps.push_back(path_step(*at));
        // An id names the element in the whole document: the path may start there.
        if (steps.back().find('#') != std::string::npos) break;
    }
    std::string path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!path.empty()) path += " > ";
        path += *it;
    }
    return path;
}

ElementEvidence element_evidence(const NodeRef& element, std::string_view shown, std::string_view problem) {
    return {element_path(element), ascii_lowercase(element->local_name()), trace::text_excerpt(normalize_whitespace(shown)),
            problem};
}

void keep_element_evidence(std::vector<ElementEvidence>& list, const NodeRef& element, std::string_view shown,
                           std::string_view problem) {
    if (list.size() < kMaxElementEvidence) list.push_back(element_evidence(element, shown, problem));
}

void append_element_evidence(std::vector<AuditEvidence>& evidence, std::span<const ElementEvidence> elements,
                             std::size_t total) {
    for (const ElementEvidence& element : elements) {
        evidence.push_back(AuditEvidence{{{"dom_path", element.path},
                                          {"tag", element.tag},
                                          {"text", element.excerpt},
                                          {"problem", std::string(element.problem)}},
                                         element.path});
    }
    if (!elements.empty() && total > elements.size())
        evidence.back().values.emplace_back("further_elements_omitted", count_text(total - elements.size()));
}

}  // namespace qm::audit
