#pragma once
// Which composition template each rendered page binds to, read from the page's markers: the
// name of the page template it was laid out with ("qm.page_template") and the features its
// content switched on (Meta keys under the configured prefix). A feature binding wins over a
// page-template binding, which wins over the default.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "canvas/display_list.h"
#include "engine/engine_error.h"
#include "engine/engine_options.h"

namespace qm::pipeline {

inline constexpr std::string_view kPageTemplateMarker = "qm.page_template";

enum class BindingSource : std::uint8_t { Feature, PageTemplate, Default };

[[nodiscard]] std::string_view binding_source_name(BindingSource source) noexcept;

struct PageTemplateBinding {
    std::vector<std::string> feature_hits;  // in byte order; empty unless bound by feature
    std::string template_id;
    std::optional<std::string> page_template_name;
    std::uint32_t page_index = 0;
    BindingSource source = BindingSource::Default;
    friend bool operator==(const PageTemplateBinding&, const PageTemplateBinding&) = default;
};

// Per page, the value of its first marker under `key` that is not blank, as written.
[[nodiscard]] std::vector<std::optional<std::string>> page_template_names(const canvas::Document& document,
                                                                          std::string_view key);

// Per page, the features switched on: a marker key under the prefix names one (trimmed, not
// empty); a blank value or "1", "on", "yes", "true" (any case) switches it on.
[[nodiscard]] std::vector<std::set<std::string>> page_feature_sets(const canvas::Document& document,
                                                                   std::string_view prefix);

[[nodiscard]] Result<std::vector<PageTemplateBinding>, engine::EngineError> bind_pages_to_templates(
    const engine::TemplateBindingConfig& config, const std::vector<std::optional<std::string>>& names,
    const std::vector<std::set<std::string>>& features);

// The three steps above over one document; the first page that cannot be bound fails the call.
[[nodiscard]] Result<std::vector<PageTemplateBinding>, engine::EngineError> apply_page_template_overlay(
    const canvas::Document& document, const engine::TemplateBindingConfig& config);

}  // namespace qm::pipeline
