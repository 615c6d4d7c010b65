#include "story/build_env.h"

#include <algorithm>
#include <utility>

#include "base/elapsed_time.h"
#include "base/panic.h"
#include "story/dom_text.h"

#include "trace/event_log.h"

namespace qm::story {

BuildEnv::BuildEnv(BuildInputs inputs)
    : inputs_(std::move(inputs)), with_relatives_(inputs_.cascade->stylesheet().has_sibling_selectors) {
    if (with_relatives_) sibling_rows_.emplace();
    if (!inputs_.assets)
        inputs_.assets = std::make_shared<assets::AssetTable>(std::span<const assets::Asset>(),
                                                              assets::current_asset_filesystem_policy());
}

css::ElementInfo BuildEnv::element_info(const html::NodeRef& element) {
    css::ElementInfo info = identities_.build(element, with_relatives_);
    // dir="auto" resolves before the cascade, so that the direction it gives reaches the
    // element's own logical properties and every :dir() test.
    if (info.dir == "auto") {
        const html::Node* source = identities_.attribute_source(element, "dir");
        auto [known, added] = auto_directions_.try_emplace(source);
        if (added) {
            const StrongDirection found = auto_direction(*source);
            if (found != StrongDirection::None) known->second = found == StrongDirection::RightToLeft ? "rtl" : "ltr";
        }
        info.dir = known->second;
    }
    return info;
}

style::ComputedStyle BuildEnv::resolve_style(const css::ElementInfo& info, const html::NodeRef& element,
                                             const style::ComputedStyle& parent,
                                             std::span<const style::CompiledStyleRule* const> matched) {
    style::ComputedStyle style =
        style::resolve_element_style(cascade(), info, parent, dom_style_attribute(element), ancestors_, matched);
    resolve_image_values(style);
    return style;
}

std::unique_ptr<style::ComputedStyle> BuildEnv::resolve_element_style_boxed(
    const css::ElementInfo& info, const html::NodeRef& element, const style::ComputedStyle& parent,
    std::span<const style::CompiledStyleRule* const> matched) {
    // The record is built in place on the heap, never on the stack.
    return std::unique_ptr<style::ComputedStyle>(new style::ComputedStyle(resolve_style(info, element, parent, matched)));
}

std::span<const css::ElementInfo> BuildEnv::ancestors_of(bool element_pushed) const {
    std::span<const css::ElementInfo> ancestors = ancestors_;
    if (element_pushed && !ancestors.empty()) ancestors = ancestors.first(ancestors.size() - 1);
    return ancestors;
}

std::optional<style::ComputedStyle> BuildEnv::pseudo_style(const css::ElementInfo& info,
                                                          const style::ComputedStyle& element_style,
                                                          css::PseudoElement pseudo, bool element_pushed) {
    return with_resolved_images(
        style::pseudo_element_style(cascade(), info, element_style, ancestors_of(element_pushed), pseudo, false));
}

std::optional<style::ComputedStyle> BuildEnv::marker_style(const css::ElementInfo& info,
                                                          const style::ComputedStyle& element_style,
                                                          bool element_pushed) {
    return with_resolved_images(style::pseudo_element_style(cascade(), info, element_style,
                                                            ancestors_of(element_pushed), css::PseudoElement::Marker, true));
}

std::optional<style::ComputedStyle> BuildEnv::first_letter_style(std::size_t block_depth,
                                                                const style::ComputedStyle& parent) {
    QM_VERIFY(block_depth < ancestors_.size());
    const std::span<const css::ElementInfo> ancestors(ancestors_);
    return with_resolved_images(style::pseudo_element_style(cascade(), ancestors[block_depth], parent,
                                                            ancestors.first(block_depth),
                                                            css::PseudoElement::FirstLetter, false));
}

std::unique_ptr<style::ComputedStyle> BuildEnv::pseudo_style_boxed(const css::ElementInfo& info,
                                                                   const style::ComputedStyle& element_style,
                                                                   css::PseudoElement pseudo) {
    std::optional<style::ComputedStyle> style = pseudo_style(info, element_style, pseudo);
    if (!style) return nullptr;
    return std::make_unique<style::ComputedStyle>(std::move(*style));
}

std::unique_ptr<style::ComputedStyle> BuildEnv::marker_style_boxed(const css::ElementInfo& info,
                                                                   const style::ComputedStyle& element_style,
                                                                   bool element_pushed) {
    std::optional<style::ComputedStyle> style = marker_style(info, element_style, element_pushed);
    if (!style) return nullptr;
    return std::make_unique<style::ComputedStyle>(std::move(*style));
}

namespace {

// A url image not resolved yet that names an asset: fragment references (url(#mask)) name
// elements of the document instead.
bool names_unresolved_asset(const css::CssImage& image) {
    const auto* url = std::get_if<css::CssImage::Image>(&image.value);
    return url != nullptr && !url->resource && !url->source.view().starts_with('#');
}

}  // namespace

void BuildEnv::resolve_image_values(style::ComputedStyle& style) {
    assets::AssetTable& table = assets();
    const auto resolve = [&table](css::CssImage& image) {
        if (!names_unresolved_asset(image)) return;
        auto& url = std::get<css::CssImage::Image>(image.value);
        const assets::ResolvedAsset& entry = table.resolve(url.source.view());
        if (!entry.image) return;
        url.source = entry.resource_id;
        url.resource = entry.image;
    };
    // Values are shared between styles until written: only one that changes is copied.
    for (style::Cow<style::ImageList>* layers : {&style.background_layers, &style.mask_images}) {
        const style::ImageList& images = layers->value_or_default();
        if (std::any_of(images.begin(), images.end(), names_unresolved_asset))
            for (css::CssImage& image : layers->mut()) resolve(image);
    }
    if (style.background_paint.has_value() && names_unresolved_asset(*style.background_paint))
        resolve(style.background_paint.mut());
    for (style::BorderImageStyle* border : {&style.border_image, &style.mask_border})
        if (border->source) resolve(*border->source);
}

std::optional<style::ComputedStyle> BuildEnv::with_resolved_images(std::optional<style::ComputedStyle> style) {
    if (style) resolve_image_values(*style);
    return style;
}

std::shared_ptr<const canvas::TableSemanticNode> BuildEnv::table_semantics_of(const html::NodeRef& node) const {
    const auto found = table_semantics_.find(node.get());
    return found == table_semantics_.end() ? nullptr : found->second;
}

void BuildEnv::hoist_fixed(StoryItems items) {
    if (in_hidden_content()) hide_from_assistive_technology(items);
    for (StoryItem& item : items) fixed_.push_back(std::move(item));
}

std::chrono::steady_clock::time_point BuildEnv::span_start() const {
    return logging() ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
}

void BuildEnv::log_span(std::string_view name, std::chrono::steady_clock::time_point since) const {
    if (inputs_.event_log == nullptr) return;
    inputs_.event_log->log_span(name, inputs_.doc_id, ms_since(since));
}

void BuildEnv::log_count(std::string_view name, std::string_view key, std::uint64_t value) const {
    if (inputs_.event_log == nullptr) return;
    inputs_.event_log->log_counts(name, inputs_.doc_id, {trace::CountPair{key, value}});
}

std::optional<std::string_view> dom_style_attribute(const html::NodeRef& node) {
    if (!node->is_element()) return std::nullopt;
    return node->attribute("style");
}

}  // namespace qm::story
