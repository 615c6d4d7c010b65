#include "pdfcontent/color_spaces.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pdfread/content_tokens.h"
#include "pdfread/filters.h"
#include "raster/paint.h"
#include "pdfcontent/values.h"

namespace qm::pdfcontent {

using pdfread::PdfDocument;
using pdfread::PdfObject;

namespace {

Err<std::string> color_space_error(std::string message) { return make_err(std::move(message)); }

float clamp_operand(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

std::uint32_t device_components(DeviceColorKind kind) {
    switch (kind) {
        case DeviceColorKind::Gray: return 1;
        case DeviceColorKind::Rgb: return 3;
        case DeviceColorKind::Cmyk: return 4;
    }
    return 1;
}

std::optional<DeviceColorKind> device_kind_from_name(std::string_view name) {
    if (name == "DeviceGray" || name == "CalGray") return DeviceColorKind::Gray;
    if (name == "DeviceRGB" || name == "CalRGB") return DeviceColorKind::Rgb;
    if (name == "DeviceCMYK") return DeviceColorKind::Cmyk;
    return std::nullopt;
}

// CIE L*a*b* to sRGB (ISO 32000-1 §8.6.5.4 for L*a*b* to XYZ). XYZ relative to the space's
// white point is taken as relative to D65, so the white of every Lab space stays white.
canvas::Color lab_to_rgb(float l, float a, float b) {
    const auto inverse_f = [](double x) { return x >= 6.0 / 29.0 ? x * x * x : 108.0 / 841.0 * (x - 4.0 / 29.0); };
    const double m = (l + 16.0) / 116.0;
    const double x = inverse_f(m + a / 500.0) * 0.9505;
    const double y = inverse_f(m);
    const double z = inverse_f(m - b / 200.0) * 1.089;
    const auto encode = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return static_cast<float>(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
    };
    return {encode(3.2406 * x - 1.5372 * y - 0.4986 * z), encode(-0.9689 * x + 1.8758 * y + 0.0415 * z),
            encode(0.0557 * x - 0.2040 * y + 1.0570 * z)};
}

Result<PdfColorSpace, std::string> parse_space(const PdfDocument& doc, const PdfObject& object, std::uint32_t depth,
                                   pdfread::PdfReadScope* scope);

Result<PdfColorSpaceRef, std::string> parse_nested(const PdfDocument& doc, const PdfObject& object,
                                                   std::uint32_t depth,
                                   pdfread::PdfReadScope* scope) {
    if (depth + 1 > kMaxColorSpaceDepth) return color_space_error("colour spaces nest too deeply");
    return std::make_shared<const PdfColorSpace>(TRY(parse_space(doc, object, depth + 1, scope)));
}

Result<PdfColorSpace, std::string> parse_icc_based(const PdfDocument& doc, const pdfread::PdfArray& array,
                                                   std::uint32_t depth,
                                   pdfread::PdfReadScope* scope) {
    const PdfObject* profile = array.size() >= 2 ? pdf_resolved(doc, array[1]) : nullptr;
    const pdfread::PdfStream* stream = profile ? profile->as_stream() : nullptr;
    if (!stream) return color_space_error("ICCBased colour space needs a profile stream");
    const std::optional<float> n = pdf_number_entry(doc, stream->dict, "N");
    if (n == 1.0f) return PdfColorSpace{DeviceColorKind::Gray};
    if (n == 3.0f) return PdfColorSpace{DeviceColorKind::Rgb};
    if (n == 4.0f) return PdfColorSpace{DeviceColorKind::Cmyk};
    const PdfObject* alternate = pdfread::dictionary_get(stream->dict, "Alternate");
    if (!alternate) return color_space_error("ICCBased colour space has no usable N");
    return *TRY(parse_nested(doc, *alternate, depth, scope));
}

Result<PdfColorSpace, std::string> parse_lab(const PdfDocument& doc, const pdfread::PdfArray& array) {
    const PdfObject* params = array.size() >= 2 ? pdf_resolved(doc, array[1]) : nullptr;
    const pdfread::PdfDictionary* dict = params ? params->as_dictionary() : nullptr;
    if (!dict) return color_space_error("Lab colour space needs a dictionary");
    LabColorSpace lab;
    const auto white = pdf_number_array_entry(doc, *dict, "WhitePoint");
    if (!white || white->size() < 3 || !((*white)[0] > 0) || !((*white)[2] > 0) || (*white)[1] != 1.0f)
        return color_space_error("Lab colour space needs a WhitePoint");
    if (const auto range = pdf_number_array_entry(doc, *dict, "Range"); range && range->size() >= 4)
        lab.range = {(*range)[0], (*range)[1], (*range)[2], (*range)[3]};
    return PdfColorSpace{lab};
}

// The component values of a palette entry: bytes scaled onto the base's ranges.
std::vector<float> palette_components(const PdfColorSpace& base, std::span<const std::uint8_t> bytes) {
    std::vector<float> values(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) values[i] = static_cast<float>(bytes[i]) / 255.0f;
    if (const auto* lab = std::get_if<LabColorSpace>(&base.kind); lab && values.size() >= 3) {
        values[0] *= 100.0f;
        values[1] = lab->range[0] + values[1] * (lab->range[1] - lab->range[0]);
        values[2] = lab->range[2] + values[2] * (lab->range[3] - lab->range[2]);
    }
    return values;
}

Result<PdfColorSpace, std::string> parse_indexed(const PdfDocument& doc, const pdfread::PdfArray& array,
                                                 std::uint32_t depth,
                                   pdfread::PdfReadScope* scope) {
    if (array.size() < 4) return color_space_error("Indexed colour space needs base, hival and lookup");
    const PdfColorSpaceRef base = TRY(parse_nested(doc, array[1], depth, scope));
    if (std::holds_alternative<IndexedColorSpace>(base->kind) || std::holds_alternative<PatternColorSpace>(base->kind))
        return color_space_error("Indexed colour space has an unusable base");
    const std::optional<float> hival = pdf_number(doc, array[2]);
    if (!hival || !(*hival >= 0) || *hival > 255) return color_space_error("Indexed colour space has a bad hival");
    const PdfObject* lookup = pdf_resolved(doc, array[3]);
    std::vector<std::uint8_t> bytes;
    if (const pdfread::PdfString* text = lookup ? lookup->as_string() : nullptr) {
        bytes.assign(text->bytes.begin(), text->bytes.end());
    } else if (const pdfread::PdfStream* stream = lookup ? lookup->as_stream() : nullptr) {
        auto decoded = pdfread::pdf_decode_stream(*stream, scope);
        if (decoded.is_err()) return color_space_error("Indexed lookup cannot be decoded");
        bytes = std::move(*decoded);
    } else {
        return color_space_error("Indexed colour space needs a lookup string or stream");
    }
    const std::uint32_t n = component_count(*base);
    const std::size_t wanted = saturating_cast<std::size_t>(*hival) + 1;
    // A short lookup keeps the whole entries it has; the missing ones are black.
    const std::size_t present = std::min(wanted, bytes.size() / n);
    if (present == 0) return color_space_error("Indexed lookup holds no entry");
    IndexedColorSpace indexed;
    indexed.palette.resize(wanted, Rgb8{0, 0, 0});
    for (std::size_t i = 0; i < present; ++i) {
        const std::span<const std::uint8_t> entry(bytes.data() + i * n, n);
        if (const auto* device = std::get_if<DeviceColorKind>(&base->kind)) {
            indexed.palette[i] = *pdf_color_to_rgb(entry, *device);
            continue;
        }
        const std::vector<float> components = palette_components(*base, entry);
        const canvas::Color c = color_operands_to_rgb(*base, components).value_or(canvas::Color{});
        indexed.palette[i] = {raster::unit_to_byte(c.r), raster::unit_to_byte(c.g), raster::unit_to_byte(c.b)};
    }
    return PdfColorSpace{std::move(indexed)};
}

Result<PdfColorSpace, std::string> parse_tint(const PdfDocument& doc, const pdfread::PdfArray& array,
                                              std::uint32_t depth, bool device_n,
                                              pdfread::PdfReadScope* scope) {
    if (array.size() < 4) return color_space_error("Separation and DeviceN need a name, an alternate and a tint transform");
    TintColorSpace tint;
    const PdfObject* names = pdf_resolved(doc, array[1]);
    if (device_n) {
        const pdfread::PdfArray* list = names ? names->as_array() : nullptr;
        if (!list || list->empty() || list->size() > kMaxFunctionOutputs) return color_space_error("DeviceN needs its colorant names");
        tint.inputs = static_cast<std::uint32_t>(list->size());
        tint.paints_nothing = std::all_of(list->begin(), list->end(), [](const PdfObject& name) {
            return name.as_name() && name.as_name()->bytes == "None";
        });
    } else {
        tint.paints_nothing = names && names->as_name() && names->as_name()->bytes == "None";
    }
    tint.alternate = TRY(parse_nested(doc, array[2], depth, scope));
    if (!std::holds_alternative<DeviceColorKind>(tint.alternate->kind) &&
        !std::holds_alternative<LabColorSpace>(tint.alternate->kind))
        return color_space_error("Separation and DeviceN need a device or Lab alternate");
    tint.transform = TRY(parse_pdf_function_set(doc, array[3], scope));
    if (tint.transform.outputs() < component_count(*tint.alternate))
        return color_space_error("tint transform gives too few components");
    return PdfColorSpace{std::move(tint)};
}

Result<PdfColorSpace, std::string> parse_space(const PdfDocument& doc, const PdfObject& object, std::uint32_t depth,
                                   pdfread::PdfReadScope* scope) {
    const PdfObject* value = pdf_resolved(doc, object);
    if (!value) return color_space_error("colour space cannot be resolved");
    if (const pdfread::PdfName* name = value->as_name()) {
        if (name->bytes == "Pattern") return PdfColorSpace{PatternColorSpace{}};
        if (name->bytes == "CalGray" || name->bytes == "CalRGB") return color_space_error("unknown colour space " + name->bytes);
        if (const auto kind = device_kind_from_name(name->bytes)) return PdfColorSpace{*kind};
        return color_space_error("unknown colour space " + name->bytes);
    }
    const pdfread::PdfArray* array = value->as_array();
    const PdfObject* first = array && !array->empty() ? pdf_resolved(doc, array->front()) : nullptr;
    const pdfread::PdfName* family = first ? first->as_name() : nullptr;
    if (!family) return color_space_error("colour space must be a name or an array beginning with a name");
    const std::string& f = family->bytes;
    if (const auto kind = device_kind_from_name(f)) return PdfColorSpace{*kind};
    if (f == "ICCBased") return parse_icc_based(doc, *array, depth, scope);
    if (f == "Lab") return parse_lab(doc, *array);
    if (f == "Indexed" || f == "I") return parse_indexed(doc, *array, depth, scope);
    if (f == "Separation") return parse_tint(doc, *array, depth, false, scope);
    if (f == "DeviceN") return parse_tint(doc, *array, depth, true, scope);
    if (f == "Pattern") {
        if (array->size() < 2) return PdfColorSpace{PatternColorSpace{}};
        return PdfColorSpace{PatternColorSpace{TRY(parse_nested(doc, (*array)[1], depth, scope))}};
    }
    return color_space_error("unsupported colour space " + f);
}

}  // namespace

Result<PdfColorSpace, std::string> parse_pdf_color_space(const PdfDocument& doc, const PdfObject& object,
                                                         pdfread::PdfReadScope* scope) {
    return parse_space(doc, object, 0, scope);
}

std::uint32_t component_count(const PdfColorSpace& space) {
    return std::visit(
        [](const auto& kind) -> std::uint32_t {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, DeviceColorKind>) return device_components(kind);
            if constexpr (std::is_same_v<K, IndexedColorSpace>) return 1;
            if constexpr (std::is_same_v<K, TintColorSpace>) return kind.inputs;
            if constexpr (std::is_same_v<K, LabColorSpace>) return 3;
            if constexpr (std::is_same_v<K, PatternColorSpace>) return kind.base ? component_count(*kind.base) : 0;
        },
        space.kind);
}

std::vector<float> initial_color_operands(const PdfColorSpace& space) {
    if (const auto* device = std::get_if<DeviceColorKind>(&space.kind)) {
        if (*device == DeviceColorKind::Cmyk) return {0, 0, 0, 1};
        return std::vector<float>(device_components(*device), 0.0f);
    }
    if (const auto* tint = std::get_if<TintColorSpace>(&space.kind)) return std::vector<float>(tint->inputs, 1.0f);
    if (const auto* lab = std::get_if<LabColorSpace>(&space.kind))
        return {0, std::clamp(0.0f, lab->range[0], lab->range[1]), std::clamp(0.0f, lab->range[2], lab->range[3])};
    if (std::holds_alternative<IndexedColorSpace>(space.kind)) return {0};
    return {};
}

std::optional<canvas::Color> color_operands_to_rgb(const PdfColorSpace& space, std::span<const float> operands) {
    if (operands.size() < component_count(space) || std::holds_alternative<PatternColorSpace>(space.kind))
        return std::nullopt;
    if (const auto* device = std::get_if<DeviceColorKind>(&space.kind)) {
        switch (*device) {
            case DeviceColorKind::Gray: {
                const float g = clamp_operand(operands[0]);
                return canvas::Color{g, g, g};
            }
            case DeviceColorKind::Rgb:
                return canvas::Color{clamp_operand(operands[0]), clamp_operand(operands[1]), clamp_operand(operands[2])};
            case DeviceColorKind::Cmyk: {
                const auto rgb = pdfread::pdf_cmyk_to_rgb(operands[0], operands[1], operands[2], operands[3]);
                return canvas::Color{rgb[0], rgb[1], rgb[2]};
            }
        }
    }
    if (const auto* indexed = std::get_if<IndexedColorSpace>(&space.kind)) {
        // Indices are whole numbers; others round, and out-of-range ones take the nearest entry.
        const double rounded = round_half_away(std::isnan(operands[0]) ? 0.0 : static_cast<double>(operands[0]));
        const std::size_t last = indexed->palette.size() - 1;
        const std::size_t index = rounded <= 0 ? 0 : std::min(saturating_cast<std::size_t>(rounded), last);
        const Rgb8& entry = indexed->palette[index];
        return canvas::Color{entry[0] / 255.0f, entry[1] / 255.0f, entry[2] / 255.0f};
    }
    if (const auto* tint = std::get_if<TintColorSpace>(&space.kind)) {
        if (tint->paints_nothing) return std::nullopt;
        std::array<float, kMaxFunctionOutputs> out{};
        evaluate_pdf_function_set(tint->transform, operands.first(tint->inputs), out);
        return color_operands_to_rgb(*tint->alternate, std::span<const float>(out.data(), tint->transform.outputs()));
    }
    const auto& lab = std::get<LabColorSpace>(space.kind);
    const auto clamp_range = [](float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
    return lab_to_rgb(clamp_range(operands[0], 0, 100), clamp_range(operands[1], lab.range[0], lab.range[1]),
                      clamp_range(operands[2], lab.range[2], lab.range[3]));
}

std::optional<Rgb8> pdf_color_to_rgb(std::span<const std::uint8_t> components, DeviceColorKind kind) {
    switch (kind) {
        case DeviceColorKind::Gray:
            if (components.empty()) return std::nullopt;
            return Rgb8{components[0], components[0], components[0]};
        case DeviceColorKind::Rgb:
            if (components.size() < 3) return std::nullopt;
            return Rgb8{components[0], components[1], components[2]};
        case DeviceColorKind::Cmyk: {
            if (components.size() < 4) return std::nullopt;
            const auto fraction = [](std::uint8_t v) { return std::min(static_cast<float>(v) / 255.0f, 1.0f); };
            const float key = 1.0f - fraction(components[3]);
            const auto channel = [&](std::uint8_t v) {
                const float unit = std::clamp((1.0f - fraction(v)) * key, 0.0f, 1.0f);
                return saturating_cast<std::uint8_t>(unit * 255.0f);
            };
            return Rgb8{channel(components[0]), channel(components[1]), channel(components[2])};
        }
    }
    return std::nullopt;
}

}  // namespace qm::pdfcontent
