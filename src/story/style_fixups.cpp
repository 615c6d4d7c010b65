#include "story/style_fixups.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "story/dom_text.h"

namespace qm::story {

bool has_evenodd_clip_rule(const html::NodeRef& node) {
    if (auto rule = dom_get_attribute(node, "clip-rule"))
        if (ascii_equal_ignore_case(trim_white_space(*rule), "evenodd")) return true;
    const std::optional<std::string> style = dom_get_attribute(node, "style");
    if (!style) return false;
    const std::string lower = ascii_lowercase(*style);
    std::string_view rest = lower;
    while (true) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view piece = rest.substr(0, semicolon);
        const std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos && trim_white_space(piece.substr(0, colon)) == "clip-rule" &&
            trim_white_space(piece.substr(colon + 1)) == "evenodd")
            return true;
        if (semicolon == std::string_view::npos) return false;
        rest.remove_prefix(semicolon + 1);
    }
}

bool clip_path_uses_evenodd(const html::NodeRef& clip_path) {
    if (has_evenodd_clip_rule(clip_path)) return true;
    const std::vector<html::NodeRef> children = html::Node::children(clip_path);
    return std::any_of(children.begin(), children.end(), [](const html::NodeRef& c) { return has_evenodd_clip_rule(c); });
}

css::LineNameLists merge_subgrid_line_names(const css::LineNameLists& parent, std::uint32_t start_line,
                                            std::uint32_t span, const css::LineNameLists& own) {
    span = std::min(span, kMaxSubgridSpan);
    const std::size_t lines = static_cast<std::size_t>(span) + 1;
    css::LineNameLists out(lines);
    for (std::size_t k = 0; k < lines; ++k) {
        const std::size_t parent_line = static_cast<std::size_t>(start_line) + k;
        if (parent_line < parent.size()) out[k] = parent[parent_line];
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        std::vector<std::string>& target = out[std::min<std::size_t>(i, span)];
        for (const std::string& name : own[i])
            if (std::find(target.begin(), target.end(), name) == target.end()) target.push_back(name);
    }
    return out;
}

}  // namespace qm::story
