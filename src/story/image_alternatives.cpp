#include "story/image_alternatives.h"

#include "base/keyword_text.h"

namespace qm::story {

namespace {

std::optional<std::string> first_named(const html::NodeRef& node, std::string_view name) {
    const std::optional<std::string_view> value = node->attribute(name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::optional<std::string> unless_blank(std::optional<std::string> text) {
    if (text && trim_white_space(*text).empty()) return std::nullopt;
    return text;
}

std::optional<std::string> title_child_text(const html::NodeRef& node) {
    for (const html::NodeRef& child : node->child_handles()) {
        if (!child->is_element() || ascii_lowercase(child->local_name()) != "title") continue;
        std::string text;
        html::Node::text_content(child, text);
        return std::string(trim_white_space(text));
    }
    return std::nullopt;
}

}  // namespace

bool has_presentational_role(const html::NodeRef& node) {
    const std::string role = ascii_lowercase(trim_white_space(node->attribute("role").value_or("")));
    return role == "none" || role == "presentation";
}

bool is_aria_hidden(const html::NodeRef& node) {
    return ascii_lowercase(trim_white_space(node->attribute("aria-hidden").value_or(""))) == "true";
}

std::string_view image_structure_role(const html::NodeRef& node) {
    const std::optional<std::string_view> alt = node->attribute("alt");
    const bool empty_alt = alt && alt->empty() && node->local_name() == "img";
    return empty_alt || has_presentational_role(node) || is_aria_hidden(node) ? "Artifact" : "Figure";
}

std::optional<std::string> image_alternative_text(const html::NodeRef& node) {
    for (std::string_view name : {"alt", "aria-label", "title"}) {
        if (std::optional<std::string> value = first_named(node, name)) return unless_blank(std::move(value));
    }
    return std::nullopt;
}

std::optional<std::string> inline_svg_alternative_text(const html::NodeRef& node) {
    if (std::optional<std::string> label = first_named(node, "aria-label")) return unless_blank(std::move(label));
    if (std::optional<std::string> title = title_child_text(node)) return unless_blank(std::move(title));
    return unless_blank(first_named(node, "title"));
}

}  // namespace qm::story
