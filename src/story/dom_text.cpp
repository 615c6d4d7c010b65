#include "story/dom_text.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "text/bidi.h"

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
        // A line may break at <wbr>, as at a zero width space.
        if (current->is_element_named("wbr")) {
            append_utf8(out, 0x200B);
            continue;
        }
        if (current->is_element_named("style") || current->is_element_named("script")) continue;
        const std::span<const html::NodeRef> children = current->child_handles();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

bool has_element_child(const html::NodeRef& node) {
    const std::span<const html::NodeRef> children = node->child_handles();
    return std::any_of(children.begin(), children.end(), [](const html::NodeRef& c) { return c->is_element(); });
}

std::optional<std::string> dom_get_attribute(const html::NodeRef& node, std::string_view name) {
    if (!node->is_element()) return std::nullopt;
    for (const auto& [key, value] : node->attributes())
        if (ascii_equal_ignore_case(key, name)) return value;
    return std::nullopt;
}

StrongDirection first_strong_direction(std::string_view text) {
    using text::BidiClass;
    std::uint32_t isolates = 0;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        i += cp.length;
        switch (text::bidi_class(cp.code_point)) {
            case BidiClass::L:
                if (isolates == 0) return StrongDirection::LeftToRight;
                break;
            case BidiClass::R:
            case BidiClass::AL:
                if (isolates == 0) return StrongDirection::RightToLeft;
                break;
            case BidiClass::B: return StrongDirection::None;
            case BidiClass::LRI:
            case BidiClass::RLI:
            case BidiClass::FSI: ++isolates; break;
            case BidiClass::PDI:
                if (isolates > 0) --isolates;
                break;
            default: break;
        }
    }
    return StrongDirection::None;
}

namespace {

bool keeps_own_direction(const html::Node& element) {
    for (const std::string_view name : {"bdi", "script", "style", "textarea"})
        if (element.is_element_named(name)) return true;
    const std::optional<std::string_view> dir = element.attribute("dir");
    return dir && (ascii_equal_ignore_case(*dir, "ltr") || ascii_equal_ignore_case(*dir, "rtl") ||
                   ascii_equal_ignore_case(*dir, "auto"));
}

StrongDirection text_node_direction(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        i += cp.length;
        if (text::bidi_class(cp.code_point) != text::BidiClass::B && i < text.size()) continue;
        const StrongDirection found = first_strong_direction(text.substr(start, i - start));
        if (found != StrongDirection::None) return found;
        start = i;
    }
    return StrongDirection::None;
}

}  // namespace

StrongDirection auto_direction(const html::Node& element) {
    // Pre-order with an explicit stack, children pushed last to first.
    std::vector<const html::Node*> stack;
    const auto push_children = [&](const html::Node& node) {
        const std::span<const html::NodeRef> children = node.child_handles();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    };
    push_children(element);
    while (!stack.empty()) {
        const html::Node& current = *stack.back();
        stack.pop_back();
        if (current.is_text()) {
            const StrongDirection found = text_node_direction(current.text());
            if (found != StrongDirection::None) return found;
        } else if (current.is_element() && !keeps_own_direction(current)) {
            push_children(current);
        }
    }
    return StrongDirection::None;
}

}  // namespace qm::story
