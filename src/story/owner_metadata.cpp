#include "story/owner_metadata.h"

#include <algorithm>
#include <array>

#include "base/keyword_text.h"
#include "style/element_identity.h"

namespace qm::story {
namespace {

constexpr std::array<std::string_view, 17> kOwnerTags = {
    "tr",     "td",     "th",     "dl",     "nav",    "main",   "form",   "aside",   "table",
    "thead",  "tbody",  "tfoot",  "header", "footer", "figure", "section", "article"};

std::optional<std::string_view> attribute_of(const css::ElementInfo& info, std::string_view name) {
    auto found = info.attributes.find(name);
    if (found == info.attributes.end()) return std::nullopt;
    return found->second;
}

}  // namespace

OwnerMetadata parse_qm_pairs(std::optional<std::string_view> value) {
    OwnerMetadata out;
    if (!value) return out;
    std::string_view rest = *value;
    while (true) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view piece = trim_white_space(rest.substr(0, semicolon));
        const std::size_t equals = piece.find('=');
        if (!piece.empty() && equals != std::string_view::npos) {
            const std::string_view key = trim_white_space(piece.substr(0, equals));
            if (!key.empty()) out.emplace_back(std::string(key), std::string(trim_white_space(piece.substr(equals + 1))));
        }
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return out;
}

void set_owner_metadata_entry(OwnerMetadata& list, std::string_view key, std::optional<std::string_view> value) {
    if (!value) return;
    const std::string_view trimmed = trim_white_space(*value);
    if (trimmed.empty()) return;
    for (auto& [k, v] : list) {
        if (k == key) {
            v = std::string(trimmed);
            return;
        }
    }
    list.emplace_back(std::string(key), std::string(trimmed));
}

bool wants_owner_metadata(const css::ElementInfo& info, const OwnerMetadata& qm_pairs,
                          const style::ComputedStyle& style) {
    if (info.attributes.contains("id") || !qm_pairs.empty() || !info.classes.empty()) return true;
    for (std::string_view name : {"data-qm-id", "data-qm-role", "data-qm-component"})
        if (info.attributes.contains(name)) return true;
    if (!style.transform.value_or_default().empty()) return true;
    if (std::find(kOwnerTags.begin(), kOwnerTags.end(), info.tag) != kOwnerTags.end()) return true;
    return style.position == style::Position::Absolute || style.position == style::Position::Fixed;
}

OwnerMetadata build_owner_metadata(const css::ElementInfo& info, std::span<const css::ElementInfo> ancestors,
                                   OwnerMetadata qm_pairs) {
    OwnerMetadata list = std::move(qm_pairs);
    const std::string selector = style::element_selector_text(info);
    std::string path;
    for (const css::ElementInfo& ancestor : ancestors) {
        if (ancestor.tag.empty()) continue;
        path += style::element_selector_text(ancestor);
        path += " > ";
    }
    path += selector;
    std::string classes;
    for (const std::string& name : info.classes) {
        if (!classes.empty()) classes += ' ';
        classes += name;
    }
    set_owner_metadata_entry(list, "qm.owner.tag", info.tag);
    set_owner_metadata_entry(list, "qm.owner.selector", selector);
    set_owner_metadata_entry(list, "qm.owner.dom_path", path);
    set_owner_metadata_entry(list, "qm.owner.id", attribute_of(info, "id"));
    set_owner_metadata_entry(list, "qm.owner.source_id", attribute_of(info, "data-qm-id"));
    if (!info.classes.empty()) set_owner_metadata_entry(list, "qm.owner.classes", classes);
    set_owner_metadata_entry(list, "qm.owner.role", attribute_of(info, "data-qm-role"));
    set_owner_metadata_entry(list, "qm.owner.page", attribute_of(info, "data-qm-page"));
    std::optional<std::string> component;
    bool found_pair = false;
    for (const auto& [key, value] : list) {
        if (key == "qm.owner.component" || key == "qm.component" || key == "component") {
            component = value;
            found_pair = true;
            break;
        }
    }
    if (!found_pair)
        if (auto attribute = attribute_of(info, "data-qm-component")) component = std::string(*attribute);
    if (component) set_owner_metadata_entry(list, "qm.owner.component", *component);
    return list;
}

}  // namespace qm::story
