#include "pipeline/template_bindings.h"

#include "base/keyword_text.h"
#include "base/quoted_text.h"

namespace qm::pipeline {

namespace {

bool switches_on(std::string_view value) {
    const std::string lowered = ascii_lowercase(trim_white_space(value));
    return lowered.empty() || lowered == "1" || lowered == "on" || lowered == "yes" || lowered == "true";
}

using engine::invalid_configuration;

// ["a", "b"] or {"a", "b"}: each item quoted, ", " between them.
template <typename Texts>
std::string quoted_list(const Texts& texts, char open, char close) {
    std::string out(1, open);
    bool first = true;
    for (const std::string& text : texts) {
        if (!first) out += ", ";
        out += quoted_text(text);
        first = false;
    }
    return out + close;
}

}  // namespace

std::string_view binding_source_name(BindingSource source) noexcept {
    switch (source) {
        case BindingSource::Feature: return "feature";
        case BindingSource::PageTemplate: return "page_template";
        case BindingSource::Default: return "default";
    }
    return "default";
}

std::vector<std::optional<std::string>> page_template_names(const canvas::Document& document, std::string_view key) {
    std::vector<std::optional<std::string>> names;
    names.reserve(document.pages.size());
    for (const canvas::Page& page : document.pages) {
        std::optional<std::string> name;
        for (const canvas::CanvasCommand& command : page.commands) {
            const auto* meta = command.get_if<canvas::Meta>();
            if (meta != nullptr && meta->key == key && !trim_white_space(meta->value).empty()) {
                name = meta->value;
                break;
            }
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::set<std::string>> page_feature_sets(const canvas::Document& document, std::string_view prefix) {
    std::vector<std::set<std::string>> sets;
    sets.reserve(document.pages.size());
    for (const canvas::Page& page : document.pages) {
        std::set<std::string> features;
        for (const canvas::CanvasCommand& command : page.commands) {
            const auto* meta = command.get_if<canvas::Meta>();
            if (meta == nullptr || !std::string_view(meta->key).starts_with(prefix)) continue;
            const std::string_view name = trim_white_space(std::string_view(meta->key).substr(prefix.size()));
            if (!name.empty() && switches_on(meta->value)) features.emplace(name);
        }
        sets.push_back(std::move(features));
    }
    return sets;
}

Result<std::vector<PageTemplateBinding>, engine::EngineError> bind_pages_to_templates(
    const engine::TemplateBindingConfig& config, const std::vector<std::optional<std::string>>& names,
    const std::vector<std::set<std::string>>& features) {
    if (names.size() != features.size()) {
        return make_err(invalid_configuration("finalize binding mismatch: page_template_names=" + std::to_string(names.size()) +
                                " page_features=" + std::to_string(features.size())));
    }
    std::vector<PageTemplateBinding> bindings;
    bindings.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        PageTemplateBinding binding;
        binding.page_index = static_cast<std::uint32_t>(i);
        binding.page_template_name = names[i];
        std::set<std::string> ids;
        for (const std::string& feature : features[i]) {
            const auto found = config.by_feature.find(feature);
            if (found == config.by_feature.end()) continue;
            binding.feature_hits.push_back(feature);
            ids.insert(found->second);
        }
        const std::string page = std::to_string(i + 1);
        if (ids.size() > 1) {
            return make_err(invalid_configuration("ambiguous feature bindings on page " + page +
                                    ": features=" + quoted_list(binding.feature_hits, '[', ']') +
                                    " template_ids=" + quoted_list(ids, '{', '}')));
        }
        if (ids.size() == 1) {
            binding.template_id = *ids.begin();
            binding.source = BindingSource::Feature;
        } else if (const auto found = names[i] ? config.by_page_template.find(*names[i]) : config.by_page_template.end();
                   found != config.by_page_template.end()) {
            binding.template_id = found->second;
            binding.source = BindingSource::PageTemplate;
        } else if (config.default_template_id) {
            binding.template_id = *config.default_template_id;
            binding.source = BindingSource::Default;
        } else {
            const std::string shown = names[i] ? "Some(" + quoted_text(*names[i]) + ")" : "None";
            return make_err(invalid_configuration("no template binding for page " + page + " (template_name=" + shown + ")"));
        }
        bindings.push_back(std::move(binding));
    }
    return bindings;
}

Result<std::vector<PageTemplateBinding>, engine::EngineError> apply_page_template_overlay(
    const canvas::Document& document, const engine::TemplateBindingConfig& config) {
    return bind_pages_to_templates(config, page_template_names(document, kPageTemplateMarker),
                                   page_feature_sets(document, config.feature_prefix));
}

}  // namespace qm::pipeline
