#include "boundary/engine_new.h"

#include <string>
#include <utility>
#include <vector>

#include "boundary/capsule.h"
#include "boundary/composite_args.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"
#include "boundary/vt_job_from_py.h"
#include "engine/engine_build.h"

namespace qm::boundary {
namespace {

using engine::EngineOptionItems;
using engine::OptionalText;
using engine::OptionalValue;
using engine::OptionValue;

// A conversion that is only tried: its Python error is dropped.
template <typename T>
std::optional<T> attempt(BResult<T> result) {
    if (result.is_err()) return std::nullopt;
    return std::move(result).value();
}

// The option names by item position, as the facade's keywords spell them.
constexpr std::string_view kOptionNames[kEngineNewItemCount] = {
    "page_width", "page_height", "page_margin", "page_margins",
    "font_dirs", "font_files", "document_flag_a", "engine_flag_a",
    "engine_flag_b", "document_flag_b", "document_flag_c", "font_registry_flag",
    "pdf_version", "pdf_profile", "output_intent_icc", "output_intent_identifier",
    "output_intent_info", "output_intent_components", "color_space", "document_lang",
    "document_title", "header_text_first", "header_text", "header_text_last",
    "header_x", "header_y", "header_font_name", "header_font_size",
    "header_color", "header_html_first", "header_html", "header_html_last",
    "header_html_x", "header_html_y", "header_html_width", "header_html_height",
    "footer_text_first", "footer_text", "footer_text_last", "footer_x",
    "footer_y", "footer_font_name", "footer_font_size", "footer_color",
    "watermark", "watermark_text", "watermark_html", "watermark_image",
    "watermark_layer", "watermark_semantics", "watermark_opacity", "watermark_rotation_deg",
    "watermark_font_name", "watermark_font_size", "watermark_color", "paginated_context",
    "template_binding", "layout_strategy", "accept_lazy_layout_cost", "lazy_max_passes",
    "lazy_budget_ms", "jit_mode", "jit_log", "jit_log_path",
    "perf_log", "perf_log_path", "document_timestamp", "pdf_vt_job",
};

ArgPlace option_place(Py_ssize_t index) { return ArgPlace(kOptionNames[index]); }

BResult<OptionalValue> object_option(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return OptionalValue();
    return OptionalValue(option_value_from_py(item.get()));
}

// Converts item i with a conversion of convert.h at the option's place.
template <typename Convert>
auto option_item(PyObject* args, Py_ssize_t index, Convert convert) -> decltype(convert(nullptr, option_place(0))) {
    PyRef item = TRY(get_item(args, index));
    return convert(item.get(), option_place(index));
}

// None gives absent; anything else goes through `convert`.
template <typename Convert>
auto optional_option(PyObject* args, Py_ssize_t index, Convert convert)
    -> BResult<std::optional<typename decltype(convert(nullptr, option_place(0)))::value_type>> {
    using Value = typename decltype(convert(nullptr, option_place(0)))::value_type;
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<Value>();
    return std::optional<Value>(TRY(convert(item.get(), option_place(index))));
}

BResult<std::optional<std::string>> optional_text(PyObject* args, Py_ssize_t index) {
    return option_item(args, index, optional_str_arg);
}

BResult<std::optional<std::string>> optional_path(PyObject* args, Py_ssize_t index) {
    return option_item(args, index, optional_path_arg);
}

// A dict of str to str, as pairs; the order carries no meaning.
BResult<std::vector<std::pair<std::string, std::string>>> text_map_arg(PyObject* object, const ArgPlace& place) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    PyObject* dict = TRY(dict_arg(object, place));
    PyRef items = TRY(dict_items(dict));
    Pairs pairs;
    PyListCursor cursor(items.get());
    while (auto pair = cursor.next()) {
        auto [key, value] = TRY(split_pair(pair->get()));
        if (!PyUnicode_Check(key.get())) {
            return make_err(BoundaryError::argument_error(
                BoundaryError::Kind::TypeError, place.text() + " keys must be str, not " + py_type_name(key.get())));
        }
        std::string key_text = TRY(py_str_to_string(key.get()));
        std::string value_text = TRY(str_arg(value.get(), place.key(key_text)));
        pairs.emplace_back(std::move(key_text), std::move(value_text));
    }
    return pairs;
}

BResult<EngineOptionItems> convert_items(PyObject* args) {
    EngineOptionItems items;

    items.page_width = TRY(object_option(args, 0));
    items.page_height = TRY(object_option(args, 1));
    items.page_margin = TRY(object_option(args, 2));
    items.page_margins = TRY(object_option(args, 3));
    items.pdf_version = TRY(object_option(args, 12));
    items.pdf_profile = TRY(object_option(args, 13));
    items.header_x = TRY(object_option(args, 24));
    items.header_y = TRY(object_option(args, 25));
    items.header_html_x = TRY(object_option(args, 32));
    items.header_html_y = TRY(object_option(args, 33));
    items.header_html_width = TRY(object_option(args, 34));
    items.header_html_height = TRY(object_option(args, 35));
    items.footer_x = TRY(object_option(args, 39));
    items.footer_y = TRY(object_option(args, 40));

    {
        PyRef watermark = TRY(get_item(args, 44));
        items.watermark = TRY(watermark_spec_from_py(watermark.get()));
    }
    items.template_binding = TRY(object_option(args, 56));
    items.watermark_layer = TRY(option_item(args, 48, str_arg));
    items.watermark_semantics = TRY(option_item(args, 49, str_arg));

    items.font_dirs = TRY(optional_option(args, 4, path_list_from_py));
    items.font_files = TRY(optional_option(args, 5, path_list_from_py));

    items.document_flag_a = TRY(option_item(args, 6, bool_arg));
    items.engine_flag_a = TRY(option_item(args, 7, bool_arg));
    items.engine_flag_b = TRY(option_item(args, 8, bool_arg));
    items.document_flag_b = TRY(option_item(args, 9, bool_arg));
    items.document_flag_c = TRY(option_item(args, 10, bool_arg));
    items.font_registry_flag = TRY(option_item(args, 11, bool_arg));

    items.output_intent_icc = TRY(optional_path(args, 14));
    items.output_intent_identifier = TRY(optional_text(args, 15));
    items.output_intent_info = TRY(optional_text(args, 16));
    items.output_intent_components = TRY(optional_option(args, 17, u8_arg));
    items.color_space = TRY(optional_text(args, 18));
    items.document_lang = TRY(optional_text(args, 19));
    items.document_title = TRY(optional_text(args, 20));
    items.header_text_first = TRY(optional_text(args, 21));
    items.header_text = TRY(optional_text(args, 22));
    items.header_text_last = TRY(optional_text(args, 23));

    items.header_font_name = TRY(optional_text(args, 26));
    items.header_font_size = TRY(optional_option(args, 27, finite_f32_arg));
    items.header_color = TRY(optional_text(args, 28));
    items.header_html_first = TRY(optional_text(args, 29));
    items.header_html = TRY(optional_text(args, 30));
    items.header_html_last = TRY(optional_text(args, 31));

    items.footer_text_first = TRY(optional_text(args, 36));
    items.footer_text = TRY(optional_text(args, 37));
    items.footer_text_last = TRY(optional_text(args, 38));
    items.footer_font_name = TRY(optional_text(args, 41));
    items.footer_font_size = TRY(optional_option(args, 42, finite_f32_arg));
    items.footer_color = TRY(optional_text(args, 43));

    items.watermark_text = TRY(optional_text(args, 45));
    items.watermark_html = TRY(optional_text(args, 46));
    items.watermark_image = TRY(optional_path(args, 47));
    items.watermark_opacity = TRY(option_item(args, 50, finite_f32_arg));
    items.watermark_rotation_deg = TRY(option_item(args, 51, finite_f32_arg));
    items.watermark_font_name = TRY(optional_text(args, 52));
    items.watermark_font_size = TRY(optional_option(args, 53, finite_f32_arg));
    items.watermark_color = TRY(optional_text(args, 54));

    items.paginated_context = TRY(optional_option(args, 55, text_map_arg));

    items.layout_strategy = TRY(optional_text(args, 57));
    items.accept_lazy_layout_cost = TRY(option_item(args, 58, bool_arg));
    items.lazy_max_passes = TRY(option_item(args, 59, u32_arg));
    items.lazy_budget_ms = TRY(option_item(args, 60, f64_arg));
    items.jit_mode = TRY(optional_text(args, 61));
    items.jit_log = TRY(option_item(args, 62, bool_arg));
    items.jit_log_path = TRY(optional_path(args, 63));
    items.perf_log = TRY(option_item(args, 64, bool_arg));
    items.perf_log_path = TRY(optional_path(args, 65));
    items.document_timestamp = TRY(optional_text(args, 66));
    return items;
}

}  // namespace

OptionValue option_value_from_py(PyObject* object, int depth) {
    OptionValue value;
    value.as_f64 = attempt(py_to_f64(object));
    value.as_i64 = attempt(py_to_i64(object));
    value.as_u32 = attempt(py_to_u32(object));
    value.as_str = attempt(py_str_to_string(object));
    const auto is_dict = attempt(py_isinstance_builtin(object, "dict"));
    if (is_dict.value_or(false) && depth < kMaxOptionDictDepth) {
        auto items = attempt(dict_items(object));
        if (!items) return value;
        std::vector<engine::OptionDictEntry> entries;
        PyListCursor cursor(items->get());
        while (auto pair = cursor.next()) {
            auto split = attempt(split_pair(pair->get()));
            if (!split) continue;
            entries.push_back({option_value_from_py(split->first.get(), depth + 1),
                               option_value_from_py(split->second.get(), depth + 1)});
        }
        value.dict = std::move(entries);
    }
    return value;
}

BResult<std::optional<engine::WatermarkSpec>> watermark_spec_from_py(PyObject* object) {
    using Spec = std::optional<engine::WatermarkSpec>;
    const ArgPlace place("watermark");
    if (py_is_none(object)) return Spec();
    // The error of the isinstance test itself is dropped. A wrong type stays a ValueError.
    if (!attempt(py_isinstance_builtin(object, "dict")).value_or(false)) {
        return make_err(wrong_type(place, "a WatermarkSpec dict or None", object, BoundaryError::Kind::ValueError));
    }
    // A required key must be there; an optional one that is absent or None gives no value.
    const auto field = [&](std::string_view key, bool required) -> BResult<std::optional<PyRef>> {
        auto value = TRY(py_dict_get_str(object, key));
        if (!value && required) {
            return make_err(BoundaryError::value_error("missing required field " + std::string(key)));
        }
        if (value && !required && py_is_none(value->get())) return std::optional<PyRef>();
        return value;
    };
    const auto required = [&](std::string_view key, auto convert) -> decltype(convert(nullptr, place)) {
        const std::optional<PyRef> value = TRY(field(key, true));
        return convert(value->get(), place.key(key));
    };
    const auto optional = [&](std::string_view key, auto convert)
        -> BResult<std::optional<typename decltype(convert(nullptr, place))::value_type>> {
        using Value = typename decltype(convert(nullptr, place))::value_type;
        const std::optional<PyRef> value = TRY(field(key, false));
        if (!value) return std::optional<Value>();
        return std::optional<Value>(TRY(convert(value->get(), place.key(key))));
    };
    engine::WatermarkSpec spec;
    spec.kind = TRY(required("kind", str_arg));
    spec.value = TRY(required("value", str_arg));
    spec.layer = TRY(required("layer", str_arg));
    spec.semantics = TRY(optional("semantics", str_arg));
    spec.opacity = TRY(required("opacity", finite_f32_arg));
    spec.rotation_deg = TRY(required("rotation_deg", finite_f32_arg));
    spec.font_name = TRY(optional("font_name", str_arg));
    spec.font_size = TRY(optional("font_size", finite_f32_arg));
    spec.color = TRY(optional("color", str_arg));
    return Spec(std::move(spec));
}

BResult<PyRef> pdf_engine_new(PyObject* args) {
    TRY(check_item_count(args, kEngineNewItemCount));
    // Item 67 is converted first, as an object; its job records are read at their own step of
    // option parsing, after the options before it, and keep the kind of their Python error.
    PyRef vt_job = TRY(get_item(args, 67));
    EngineOptionItems items = TRY(convert_items(args));
    std::optional<BoundaryError> vt_job_error;
    items.pdf_vt_job_reader = [&]() -> Result<std::optional<pdf::PdfVtJob>, engine::OptionError> {
        auto job = vt_job_records_from_py(vt_job.get());
        if (job.is_ok()) return std::move(job).value();
        vt_job_error.emplace(std::move(job).error());
        return make_err(engine::OptionError{});
    };
    auto options = engine::parse_engine_options(std::move(items));
    if (vt_job_error) return make_err(std::move(*vt_job_error));
    if (options.is_err()) return make_err(BoundaryError::value_error(std::move(options).error().message));
    auto built = engine::new_pdf_engine(std::move(options).value());
    if (built.is_err()) return make_err(BoundaryError::value_error(engine::display_text(built.error())));
    return make_engine_capsule(std::move(built).value());
}

}  // namespace qm::boundary
