#include "story/dom_text.h"

#include <vector>

#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::story {

void collect_text_content(const html::NodeRef& node, std::string& out) {
    // Pre-order with an explicit stack, children pushed last to first.
    std::vector<html::NodeRef> stack{node};
    while (!stack.empty()) {
        html::NodeRef current = std::move(stack.back());
        stack.pop_back();
        if (current->is_text()) {
            out.append(current->text());
            continue;
        }
        if (!current->is_element()) continue;
        if (current->is_element_named("br")) {
            append_utf8(out, 0x2028);
            continue;
        }
        if (current->is_element_named("style") || current->is_element_named("script")) continue;
        std::vector<html::NodeRef> children = html::Node::children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
}

std::optional<std::string> dom_get_attribute(const html::NodeRef& node, std::string_view name) {
    if (!node->is_element()) return std::nullopt;
    for (const auto& [key, value] : node->attributes())
        if (ascii_equal_ignore_case(key, name)) return value;
    return std::nullopt;
}

}  // namespace qm::story
