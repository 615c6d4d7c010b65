#include "story/build_env.h"

#include <utility>

#include "pipeline/asset_reference.h"
#include "trace/event_log.h"

namespace qm::story {

BuildEnv::BuildEnv(BuildInputs inputs)
    : inputs_(std::move(inputs)), with_relatives_(inputs_.cascade->stylesheet().has_sibling_selectors) {}

css::ElementInfo BuildEnv::element_info(const html::NodeRef& element) {
    return identities_.build(element, with_relatives_);
}

style::ComputedStyle BuildEnv::resolve_style(const css::ElementInfo& info, const html::NodeRef& element,
                                             const style::ComputedStyle& parent) {
    const std::optional<std::string> inline_style = dom_style_attribute(element);
    return style::resolve_element_style(cascade(), info, parent,
                                        inline_style ? std::optional<std::string_view>(*inline_style) : std::nullopt,
                                        ancestors_);
}

std::unique_ptr<style::ComputedStyle> BuildEnv::resolve_element_style_boxed(const css::ElementInfo& info,
                                                                            const html::NodeRef& element,
                                                                            const style::ComputedStyle& parent) {
    // The record is built in place on the heap, never on the stack.
    return std::unique_ptr<style::ComputedStyle>(new style::ComputedStyle(resolve_style(info, element, parent)));
}

std::span<const css::ElementInfo> BuildEnv::ancestors_of(bool element_pushed) const {
    std::span<const css::ElementInfo> ancestors = ancestors_;
    if (element_pushed && !ancestors.empty()) ancestors = ancestors.first(ancestors.size() - 1);
    return ancestors;
}

std::optional<style::ComputedStyle> BuildEnv::pseudo_style(const css::ElementInfo& info,
                                                          const style::ComputedStyle& element_style,
                                                          css::PseudoElement pseudo, bool element_pushed) {
    return style::pseudo_element_style(cascade(), info, element_style, ancestors_of(element_pushed), pseudo, false);
}

std::optional<style::ComputedStyle> BuildEnv::marker_style(const css::ElementInfo& info,
                                                          const style::ComputedStyle& element_style,
                                                          bool element_pushed) {
    return style::pseudo_element_style(cascade(), info, element_style, ancestors_of(element_pushed),
                                       css::PseudoElement::Marker, true);
}

std::unique_ptr<style::ComputedStyle> BuildEnv::pseudo_style_boxed(const css::ElementInfo& info,
                                                                   const style::ComputedStyle& element_style,
                                                                   css::PseudoElement pseudo) {
    std::optional<style::ComputedStyle> style = pseudo_style(info, element_style, pseudo);
    if (!style) return nullptr;
    return std::make_unique<style::ComputedStyle>(std::move(*style));
}

const BuildEnv::ResolvedImage& BuildEnv::resolved_image(std::string_view reference) {
    if (const auto it = resolved_images_.find(reference); it != resolved_images_.end()) return it->second.image;
    std::optional<std::string> source = pipeline::resolve_asset_source(inputs_.assets, reference);
    ResolvedImage resolved{image_sources_.intern(source ? std::move(*source) : std::string(reference)),
                           pipeline::resolve_raster_image_asset(inputs_.assets, reference)};
    // A data URI is its own source: key and source then share one copy.
    SharedString key = image_sources_.intern(std::string(reference));
    const std::string_view text = key.view();
    return resolved_images_.emplace(text, ResolvedEntry{std::move(key), std::move(resolved)}).first->second.image;
}

std::shared_ptr<const canvas::TableSemanticNode> BuildEnv::table_semantics_of(const html::NodeRef& node) const {
    const auto found = table_semantics_.find(node.get());
    return found == table_semantics_.end() ? nullptr : found->second;
}

void BuildEnv::hoist_fixed(StoryItems items) {
    for (StoryItem& item : items) fixed_.push_back(std::move(item));
}

void BuildEnv::log_span(std::string_view name, std::chrono::steady_clock::time_point since) const {
    if (inputs_.event_log == nullptr) return;
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - since;
    inputs_.event_log->log_span(name, inputs_.doc_id, elapsed.count());
}

void BuildEnv::log_count(std::string_view name, std::string_view key, std::uint64_t value) const {
    if (inputs_.event_log == nullptr) return;
    inputs_.event_log->log_counts(name, inputs_.doc_id, {trace::CountPair{key, value}});
}

std::optional<std::string> dom_style_attribute(const html::NodeRef& node) {
    if (!node->is_element()) return std::nullopt;
    const std::optional<std::string_view> value = node->attribute("style");
    if (!value) return std::nullopt;
    return std::string(*value);
}

}  // namespace qm::story
