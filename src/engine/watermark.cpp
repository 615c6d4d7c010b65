#include "engine/watermark.h"

#include "base/keyword_text.h"
#include "base/quoted_text.h"

namespace qm::engine {
namespace {

ResolvedWatermark default_watermark(std::uint32_t kind, std::string value) {
    ResolvedWatermark watermark;
    watermark.kind = kind;
    watermark.value = std::move(value);
    return watermark;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ResolvedWatermark resolved_watermark_text(std::string value) {
    return default_watermark(kWatermarkKindText, std::move(value));
}
ResolvedWatermark resolved_watermark_html(std::string value) {
    return default_watermark(kWatermarkKindHtml, std::move(value));
}
ResolvedWatermark resolved_watermark_image(std::string value) {
    return default_watermark(kWatermarkKindImage, std::move(value));
}

Result<bool, std::string> parse_watermark_layer(std::string_view text) {
    const std::string name = ascii_lowercase(trim_white_space(text));
    if (name == "background" || name == "back" || name == "bg") return false;
    if (name == "overlay" || name == "front" || name == "fg") return true;
    return make_err("Invalid watermark layer: " + quoted_text(text) + ". Expected 'background' or 'overlay'.");
}

Result<std::uint8_t, std::string> parse_watermark_semantics(std::string_view text) {
    const std::string name = ascii_lowercase(trim_white_space(text));
    if (name == "visual") return kWatermarkSemanticsVisual;
    if (name == "artifact") return kWatermarkSemanticsArtifact;
    if (name == "ocg") return kWatermarkSemanticsOptionalContent;
    return make_err("Invalid watermark semantics: " + quoted_text(text) +
                    ". Expected 'visual', 'artifact', or 'ocg'.");
}

std::optional<Rgb> parse_hex_color(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.size() != 7 || trimmed[0] != '#') return std::nullopt;
    Rgb color{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hex_digit(trimmed[1 + 2 * i]);
        const int low = hex_digit(trimmed[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        color[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return color;
}

Result<ResolvedWatermark, OptionError> resolve_watermark_spec(const WatermarkSpec& spec) {
    auto layer = parse_watermark_layer(spec.layer);
    if (layer.is_err()) return make_err(OptionError{std::move(layer).error()});
    // A NaN opacity is neither raised nor lowered.
    float opacity = spec.opacity < 0.0f ? 0.0f : spec.opacity;

    const std::string kind_name = ascii_lowercase(trim_white_space(spec.kind));
    std::uint32_t kind = 0;
    if (kind_name == "text") {
        kind = kWatermarkKindText;
    } else if (kind_name == "html") {
        kind = kWatermarkKindHtml;
    } else if (kind_name == "image" || kind_name == "img") {
        kind = kWatermarkKindImage;
    } else {
        return make_err(OptionError{"Invalid watermark kind: " + quoted_text(spec.kind) +
                                    ". Expected 'text', 'html', or 'image'."});
    }

    ResolvedWatermark watermark = default_watermark(kind, spec.value);
    watermark.overlay = *layer;
    if (spec.semantics) {
        auto semantics = parse_watermark_semantics(*spec.semantics);
        if (semantics.is_err()) return make_err(OptionError{std::move(semantics).error()});
        watermark.semantics = *semantics;
    }
    if (opacity > 1.0f) opacity = 1.0f;
    watermark.opacity = opacity;
    watermark.rotation_deg = spec.rotation_deg;
    if (spec.font_name) watermark.font_name = *spec.font_name;
    if (spec.font_size) watermark.font_size = canvas::pt_from_f32(*spec.font_size);
    if (spec.color) {
        const auto color = parse_hex_color(*spec.color);
        if (!color) {
            return make_err(OptionError{"Invalid watermark color: " + quoted_text(*spec.color) + ". Expected '#RRGGBB'."});
        }
        watermark.color = *color;
    }
    return watermark;
}

}  // namespace qm::engine
