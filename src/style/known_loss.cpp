#include "style/known_loss.h"

#include "base/keyword_text.h"
#include "css/gradient_functions.h"
#include "css/image_set.h"
#include "css/value_color.h"
#include "css/value_display.h"
#include "css/value_filter.h"
#include "css/value_keywords.h"
#include "css/value_shape.h"
#include "style/dispatch.h"
#include "style/setters_box.h"
#include "style/setters_effects.h"
#include "style/svg_content_properties.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::style {
namespace {

// The reason a display value is mapped onto another layout mode, or empty when it is not.
std::string_view display_reason(std::string_view requested) {
    const bool ruby = requested == "ruby" || (requested.size() >= 5 && requested.find("ruby") != std::string_view::npos);
    if (ruby) {
        const bool internal = requested == "ruby-base" || requested == "ruby-text" || requested == "ruby-base-container" ||
                              requested == "ruby-text-container";
        return internal ? "display_ruby_internal_not_supported" : "display_ruby_not_supported";
    }
    const bool box = requested == "box" || (requested.size() >= 4 && requested.find("box") != std::string_view::npos);
    return box ? "display_legacy_box_not_supported" : std::string_view{};
}

// A filter list that does not parse, or that refers to anything but an element of the document.
bool filter_falls_back(std::string_view value) {
    auto chain = parse_block_filter_list(value);
    if (!chain) return true;
    for (const auto& operation : chain->operations) {
        const auto* url = std::get_if<canvas::FilterOperation::Url>(&operation.value);
        if (url == nullptr) continue;
        const std::string_view target = trim_white_space(url->reference);
        if (target.empty() || target.front() != '#') return true;
    }
    return false;
}

// Whether an effect declaration falls back: its value is one the engine cannot use.
bool effect_falls_back(std::string_view name, std::string_view value) {
    const bool revert_layer = ascii_equal_ignore_case(value, "revert-layer");
    if (name == "opacity") return !css::parse_opacity_value(value).has_value();
    if (name == "filter" || name == "backdrop-filter") return !revert_layer && filter_falls_back(value);
    if (name == "clip-path") return !revert_layer && !css::parse_basic_shape(value).has_value();
    if (name == "mix-blend-mode") return css::parse_blend_mode(value) == kNoCode;
    if (name == "isolation") {
        SpecifiedStyle scratch = SpecifiedStyle::new_unset();
        return !set_isolation(name, value, scratch);
    }
    return is_effects_property(name);
}

void report(KnownLossSink& sink, KnownLoss loss) {
    sink.known_loss(loss);
    sink.add_count(known_loss_counter(loss.code), 1);
}

}  // namespace

std::string_view known_loss_code_name(KnownLossCode code) {
    switch (code) {
        case KnownLossCode::LayoutModeNormalized: return "LAYOUT_MODE_NORMALIZED";
        case KnownLossCode::FiltersEffectsFallback: return "FILTERS_EFFECTS_FALLBACK";
        case KnownLossCode::ConicGradientFallback: return "CONIC_GRADIENT_FALLBACK";
        case KnownLossCode::DeclarationParsedNoEffect: return "DECLARATION_PARSED_NO_EFFECT";
    }
    QM_PANIC("known-loss code out of range");
}

std::string_view known_loss_counter(KnownLossCode code) {
    switch (code) {
        case KnownLossCode::LayoutModeNormalized: return "jit.known_loss.layout_mode_normalized";
        case KnownLossCode::FiltersEffectsFallback: return "jit.known_loss.filters_effects_fallback";
        case KnownLossCode::ConicGradientFallback: return "jit.known_loss.conic_gradient_fallback";
        case KnownLossCode::DeclarationParsedNoEffect: return "jit.known_loss.declaration_parsed_no_effect";
    }
    QM_PANIC("known-loss code out of range");
}

std::string known_loss_json(const KnownLoss& loss) {
    trace::JsonLine out("jit.known_loss");
    out.text("code", known_loss_code_name(loss.code)).text("property", loss.property);
    switch (loss.code) {
        case KnownLossCode::LayoutModeNormalized:
            out.text("requested", loss.requested).text("applied", loss.applied).text("reason", loss.reason);
            break;
        case KnownLossCode::FiltersEffectsFallback: out.text("fallback", "effect-ignored"); break;
        case KnownLossCode::ConicGradientFallback: out.text("fallback", "gradient-ignored"); break;
        case KnownLossCode::DeclarationParsedNoEffect: break;
    }
    return out.text("selector", loss.selector).finish();
}

void EventLogKnownLossSink::add_count(std::string_view key, std::uint64_t amount) { log_.add_count(key, amount); }

void EventLogKnownLossSink::known_loss(const KnownLoss& loss) { log_.write_line(known_loss_json(loss)); }

bool is_effects_property(std::string_view n) {
    return n == "mask" || n == "filter" || n == "opacity" || n == "clip-path" || n == "isolation" ||
           n == "mask-image" || n == "mask-border" || n == "mix-blend-mode" || n == "mask-composite" ||
           n == "backdrop-filter" || n == "mask-border-source";
}

void audit_declarations(std::span<const css::Declaration> declarations, std::string_view selector,
                        KnownLossSink& sink) {
    const std::string trimmed_selector(trim_white_space(selector));
    for (const css::Declaration& declaration : declarations) {
        const std::string name = ascii_lowercase(declaration.name);
        const std::string_view value = trim_white_space(declaration.value);
        if (name == "display") {
            const std::string requested = ascii_lowercase(value);
            const std::string_view reason = requested.empty() ? std::string_view{} : display_reason(requested);
            const std::uint8_t code = reason.empty() ? kNoCode : css::parse_display(requested);
            if (code < css::kDisplayKindCount) {
                report(sink, KnownLoss{KnownLossCode::LayoutModeNormalized, name, requested,
                                       std::string(css::display_keyword(code)), std::string(reason), trimmed_selector});
            }
        }
        if (effect_falls_back(name, value)) {
            report(sink, KnownLoss{KnownLossCode::FiltersEffectsFallback, name, {}, {}, {}, trimmed_selector});
        }
        if (name == "background" && css::is_conic_gradient_value(value) && !css::parse_conic_gradient(value) &&
            !css::color_needs_cascade(value)) {
            report(sink, KnownLoss{KnownLossCode::ConicGradientFallback, name, {}, {}, {}, trimmed_selector});
        }
        SpecifiedStyle scratch = SpecifiedStyle::new_unset();
        if (!dispatch_property(declaration.name, declaration.value, scratch) && !name.starts_with("--") &&
            !is_effects_property(name) && !is_svg_content_property(name)) {
            report(sink, KnownLoss{KnownLossCode::DeclarationParsedNoEffect, name, {}, {}, {}, trimmed_selector});
        }
    }
}

}  // namespace qm::style
