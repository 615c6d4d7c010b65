#include "engine/option_parsing.h"

#include <limits>

#include "base/keyword_text.h"
#include "base/quoted_text.h"

namespace qm::engine {
namespace {

constexpr std::uint32_t kDefaultSumScale = 2;
// Sums are signed 64-bit values times 10^scale: 10^18 is the largest power of ten they hold.
constexpr std::uint32_t kMaxSumScale = 18;

Pt points(float value) { return canvas::pt_from_f32(value); }

bool any_present(const OptionalText& a, const OptionalText& b, const OptionalText& c) { return a || b || c; }

Result<float, OptionError> dimension_or(const OptionalValue& item, float fallback, std::string_view option) {
    const std::optional<float> value = TRY(page_dimension_from_py(item));
    return finite_length(option, value.value_or(fallback));
}

struct TextBandItems {
    std::string_view band;  // "header" or "footer", the prefix of its option names
    OptionalText& text_first;
    OptionalText& text;
    OptionalText& text_last;
    const OptionalValue& x;
    const OptionalValue& y;
    OptionalText& font_name;
    std::optional<float> font_size;
    const OptionalText& color;
};

// The text form of a band. Its lengths are read and checked even when no text is given.
Result<std::optional<TextBand>, OptionError> read_text_band(TextBandItems items, float default_x, float default_y) {
    const std::string prefix(items.band);
    const float x = TRY(dimension_or(items.x, default_x, prefix + "_x"));
    const float y = TRY(dimension_or(items.y, default_y, prefix + "_y"));
    if (!any_present(items.text_first, items.text, items.text_last)) return std::optional<TextBand>();
    TextBand band;
    band.font_name = items.font_name ? std::move(*items.font_name) : std::string(kDefaultBandFont);
    band.text_first = std::move(items.text_first);
    band.text = std::move(items.text);
    band.text_last = std::move(items.text_last);
    band.font_size = points(items.font_size.value_or(9.0f));
    // An unreadable colour falls back to the default grey without a message.
    if (items.color) {
        if (const auto color = parse_hex_color(*items.color)) band.color = *color;
    }
    band.x = points(x);
    band.y = points(y);
    return std::optional<TextBand>(std::move(band));
}

Result<Unit, OptionError> read_bands(EngineOptions& options, EngineOptionItems& items) {
    if (any_present(items.header_html_first, items.header_html, items.header_html_last)) {
        HtmlBand band;
        band.x = points(TRY(dimension_or(items.header_html_x, 36.0f, "header_html_x")));
        band.y = points(TRY(dimension_or(items.header_html_y, 18.0f, "header_html_y")));
        band.width = points(TRY(dimension_or(items.header_html_width, 540.0f, "header_html_width")));
        band.height = points(TRY(dimension_or(items.header_html_height, 42.0f, "header_html_height")));
        band.html_first = std::move(items.header_html_first);
        band.html = std::move(items.header_html);
        band.html_last = std::move(items.header_html_last);
        options.header_html = std::move(band);
    } else {
        options.header = TRY(read_text_band({"header", items.header_text_first, items.header_text, items.header_text_last,
                                             items.header_x, items.header_y, items.header_font_name,
                                             items.header_font_size, items.header_color},
                                            36.0f, 18.0f));
    }
    options.footer = TRY(read_text_band({"footer", items.footer_text_first, items.footer_text, items.footer_text_last,
                                         items.footer_x, items.footer_y, items.footer_font_name,
                                         items.footer_font_size, items.footer_color},
                                        36.0f, 24.0f));
    return Unit{};
}

Result<Unit, OptionError> read_watermark(EngineOptions& options, EngineOptionItems& items) {
    auto semantics = parse_watermark_semantics(items.watermark_semantics);
    if (semantics.is_err()) return make_err(OptionError{std::move(semantics).error()});

    if (items.watermark) {
        options.watermark = TRY(resolve_watermark_spec(*items.watermark));
        return Unit{};
    }
    if (!any_present(items.watermark_text, items.watermark_html, items.watermark_image)) return Unit{};

    auto layer = parse_watermark_layer(items.watermark_layer);
    if (layer.is_err()) return make_err(OptionError{std::move(layer).error()});
    ResolvedWatermark watermark = items.watermark_text   ? resolved_watermark_text(std::move(*items.watermark_text))
                                  : items.watermark_html ? resolved_watermark_html(std::move(*items.watermark_html))
                                                         : resolved_watermark_image(std::move(*items.watermark_image));
    watermark.overlay = *layer;
    watermark.semantics = *semantics;
    // Clamped into 0..1; a NaN opacity passes through as it does for a WatermarkSpec.
    float opacity = items.watermark_opacity;
    if (opacity < 0.0f) opacity = 0.0f;
    if (opacity > 1.0f) opacity = 1.0f;
    watermark.opacity = opacity;
    watermark.rotation_deg = items.watermark_rotation_deg;
    if (items.watermark_font_name) watermark.font_name = std::move(*items.watermark_font_name);
    if (items.watermark_font_size) watermark.font_size = points(*items.watermark_font_size);
    if (items.watermark_color) {
        const auto color = parse_hex_color(*items.watermark_color);
        if (!color) {
            return make_err(OptionError{"Invalid watermark_color: " + quoted_text(*items.watermark_color) +
                                        ". Expected '#RRGGBB'."});
        }
        watermark.color = *color;
    }
    options.watermark = std::move(watermark);
    return Unit{};
}

// An optional "+" and decimal digits, at most kMaxSumScale.
std::optional<std::uint32_t> parse_scale(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > kMaxSumScale) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<PaginatedContextOp> parse_context_op(std::string_view text) {
    using Kind = PaginatedContextOp::Kind;
    const std::string op = ascii_lowercase(trim_white_space(text));
    if (op == "every") return PaginatedContextOp{Kind::Every, 0};
    if (op == "count") return PaginatedContextOp{Kind::Count, 0};
    if (op == "sum") return PaginatedContextOp{Kind::Sum, kDefaultSumScale};
    if (op.starts_with("sum:")) {
        if (const auto scale = parse_scale(trim_white_space(std::string_view(op).substr(4)))) {
            return PaginatedContextOp{Kind::Sum, *scale};
        }
    }
    return std::nullopt;
}

Result<Unit, OptionError> read_paginated_context(EngineOptions& options,
                                                 std::vector<std::pair<std::string, std::string>> entries) {
    std::map<std::string, PaginatedContextOp> context;
    for (auto& [key, value] : entries) {
        const auto op = parse_context_op(value);
        if (!op) {
            return make_err(OptionError{"Invalid paginated_context op for key " + quoted_text(key) + ": " +
                                        quoted_text(value) +
                                        ". Expected one of: 'every', 'count', 'sum', 'sum:<scale>'"});
        }
        context.insert_or_assign(std::move(key), *op);
    }
    options.paginated_context = std::move(context);
    return Unit{};
}

Result<JitMode, OptionError> parse_jit_mode(std::string_view text) {
    const std::string mode = ascii_lowercase(trim_white_space(text));
    if (mode == "off") return JitMode::Off;
    if (mode == "plan" || mode == "plan-only" || mode == "plan_only") return JitMode::Plan;
    if (mode == "replay" || mode == "plan-and-replay" || mode == "plan_and_replay") return JitMode::Replay;
    return make_err(OptionError{"invalid jit_mode '" + mode + "' (expected off, plan, replay)"});
}

}  // namespace

const OptionValue* OptionValue::lookup(std::string_view key) const {
    if (!dict) return nullptr;
    for (const OptionDictEntry& entry : *dict) {
        if (entry.key.as_str && *entry.key.as_str == key) return &entry.value;
    }
    return nullptr;
}

OptionValue OptionValue::integer(std::int64_t value) {
    OptionValue out;
    out.as_f64 = static_cast<double>(value);
    out.as_i64 = value;
    if (value >= 0 && value <= std::numeric_limits<std::uint32_t>::max()) out.as_u32 = static_cast<std::uint32_t>(value);
    return out;
}

OptionValue OptionValue::real(double value) {
    OptionValue out;
    out.as_f64 = value;
    return out;
}

OptionValue OptionValue::text(std::string value) {
    OptionValue out;
    out.as_str = std::move(value);
    return out;
}

OptionValue OptionValue::dictionary(std::vector<OptionDictEntry> entries) {
    OptionValue out;
    out.dict = std::move(entries);
    return out;
}

Result<bool, std::string> parse_layout_strategy(std::string_view text) {
    const std::string strategy = ascii_lowercase(trim_white_space(text));
    if (strategy == "eager") return false;
    if (strategy == "lazy") return true;
    return make_err("invalid layout_strategy '" + std::string(text) + "' (expected 'eager' or 'lazy')");
}

Result<EngineOptions, OptionError> parse_engine_options(EngineOptionItems items) {
    EngineOptions options;
    pdf::PdfDocumentOptions& document = options.document_options;

    TRY(read_page_size(options, items.page_width, items.page_height));
    TRY(read_page_margin(options, items.page_margin));
    TRY(read_page_margins(options, items.page_margins));

    document.document_flag_a = items.document_flag_a;
    document.document_flag_b = items.document_flag_b;
    document.document_flag_c = items.document_flag_c;
    options.engine_flag_a = items.engine_flag_a;
    options.engine_flag_b = items.engine_flag_b;
    options.font_registry_flag = items.font_registry_flag;

    if (const auto version = TRY(pdf_version_from_py(items.pdf_version))) document.pdf_version = *version;
    if (const auto profile = TRY(pdf_profile_from_py(items.pdf_profile))) document.pdf_profile = *profile;
    if (auto intent = TRY(output_intent_from_options(std::move(items.output_intent_icc),
                                                     std::move(items.output_intent_identifier),
                                                     std::move(items.output_intent_info),
                                                     items.output_intent_components))) {
        document.output_intent = std::move(intent);
    }
    if (items.color_space) {
        auto color_space = parse_color_space(*items.color_space);
        if (color_space.is_err()) return make_err(OptionError{std::move(color_space).error()});
        document.color_space = *color_space;
    }
    if (items.document_lang) document.document_lang = std::move(items.document_lang);
    if (items.document_title) document.document_title = std::move(items.document_title);
    if (items.document_timestamp) {
        auto timestamp = pdf::parse_document_timestamp(*items.document_timestamp);
        if (timestamp.is_err()) {
            return make_err(OptionError{"PDF_TIMESTAMP_INVALID: " + std::string(timestamp.error().message)});
        }
        document.document_timestamp = std::move(timestamp).value();
    }
    if (items.pdf_vt_job_reader) items.pdf_vt_job = TRY(items.pdf_vt_job_reader());
    if (items.pdf_vt_job) document.pdf_vt_job = std::move(items.pdf_vt_job);

    TRY(read_bands(options, items));
    TRY(read_watermark(options, items));
    if (items.paginated_context) TRY(read_paginated_context(options, std::move(*items.paginated_context)));
    if (items.template_binding) options.template_binding = TRY(template_binding_from_py(*items.template_binding));

    if (items.layout_strategy) {
        auto lazy = parse_layout_strategy(*items.layout_strategy);
        if (lazy.is_err()) return make_err(OptionError{std::move(lazy).error()});
        options.layout_lazy = *lazy;
    }
    options.accept_lazy_layout_cost = items.accept_lazy_layout_cost;
    options.lazy_max_passes = items.lazy_max_passes;
    options.lazy_budget_ms = items.lazy_budget_ms;
    if (items.jit_mode) options.jit_mode = TRY(parse_jit_mode(*items.jit_mode));

    if (items.jit_log) {
        options.jit_log_path = items.jit_log_path ? std::move(*items.jit_log_path) : std::string(kDefaultJitLogPath);
    }
    if (items.perf_log_path || items.perf_log) {
        options.perf_log_path = items.perf_log_path ? std::move(*items.perf_log_path) : std::string(kDefaultPerfLogPath);
        options.perf_log = true;
    }

    if (items.font_dirs) {
        for (std::string& dir : *items.font_dirs) options.font_dirs.push_back(std::move(dir));
    }
    if (items.font_files) {
        for (std::string& file : *items.font_files) options.font_files.push_back(std::move(file));
    }
    return options;
}

}  // namespace qm::engine
