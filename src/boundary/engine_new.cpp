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

BResult<OptionalValue> object_option(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return OptionalValue();
    return OptionalValue(option_value_from_py(item.get()));
}

BResult<std::optional<std::vector<std::string>>> optional_text_list(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<std::vector<std::string>>();
    return std::optional<std::vector<std::string>>(TRY(text_list_from_py(item.get())));
}

// A dict of str to str, as pairs; the order carries no meaning.
BResult<std::optional<std::vector<std::pair<std::string, std::string>>>> optional_text_map(PyObject* args,
                                                                                           Py_ssize_t index) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<Pairs>();
    PyObject* dict = TRY(py_expect_dict(item.get()));
    PyRef items = TRY(dict_items(dict));
    Pairs pairs;
    PyListCursor cursor(items.get());
    while (auto pair = cursor.next()) {
        auto [key, value] = TRY(split_pair(pair->get()));
        std::string key_text = TRY(py_str_to_string(key.get()));
        std::string value_text = TRY(py_str_to_string(value.get()));
        pairs.emplace_back(std::move(key_text), std::move(value_text));
    }
    return std::optional<Pairs>(std::move(pairs));
}

BResult<std::optional<float>> optional_f32(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<float>();
    return std::optional<float>(TRY(py_to_f32(item.get())));
}

BResult<std::optional<std::uint8_t>> optional_byte(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<std::uint8_t>();
    return std::optional<std::uint8_t>(TRY(py_to_u8(item.get())));
}

constexpr std::string_view kNotWatermarkSpec = "watermark must be a WatermarkSpec instance or None";

BResult<PyRef> required_field(PyObject* dict, std::string_view key) {
    auto value = TRY(py_dict_get_str(dict, key));
    if (!value) return make_err(BoundaryError::value_error("missing required field " + std::string(key)));
    return std::move(*value);
}

// Absent or None gives no value.
BResult<std::optional<PyRef>> optional_field(PyObject* dict, std::string_view key) {
    auto value = TRY(py_dict_get_str(dict, key));
    if (value && py_is_none(value->get())) return std::optional<PyRef>();
    return value;
}

BResult<std::optional<std::string>> optional_text_field(PyObject* dict, std::string_view key) {
    auto value = TRY(optional_field(dict, key));
    if (!value) return std::optional<std::string>();
    return std::optional<std::string>(TRY(py_str_to_string(value->get())));
}

// Items 6 to 11, 58, 62 and 64.
BResult<bool> flag(PyObject* args, Py_ssize_t index) { return bool_item(args, index); }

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
    items.watermark_layer = TRY(text_item(args, 48));
    items.watermark_semantics = TRY(text_item(args, 49));

    items.font_dirs = TRY(optional_text_list(args, 4));
    items.font_files = TRY(optional_text_list(args, 5));

    items.document_flag_a = TRY(flag(args, 6));
    items.engine_flag_a = TRY(flag(args, 7));
    items.engine_flag_b = TRY(flag(args, 8));
    items.document_flag_b = TRY(flag(args, 9));
    items.document_flag_c = TRY(flag(args, 10));
    items.font_registry_flag = TRY(flag(args, 11));

    items.output_intent_icc = TRY(optional_text_item(args, 14));
    items.output_intent_identifier = TRY(optional_text_item(args, 15));
    items.output_intent_info = TRY(optional_text_item(args, 16));
    items.output_intent_components = TRY(optional_byte(args, 17));
    items.color_space = TRY(optional_text_item(args, 18));
    items.document_lang = TRY(optional_text_item(args, 19));
    items.document_title = TRY(optional_text_item(args, 20));
    items.header_text_first = TRY(optional_text_item(args, 21));
    items.header_text = TRY(optional_text_item(args, 22));
    items.header_text_last = TRY(optional_text_item(args, 23));

    items.header_font_name = TRY(optional_text_item(args, 26));
    items.header_font_size = TRY(optional_f32(args, 27));
    items.header_color = TRY(optional_text_item(args, 28));
    items.header_html_first = TRY(optional_text_item(args, 29));
    items.header_html = TRY(optional_text_item(args, 30));
    items.header_html_last = TRY(optional_text_item(args, 31));

    items.footer_text_first = TRY(optional_text_item(args, 36));
    items.footer_text = TRY(optional_text_item(args, 37));
    items.footer_text_last = TRY(optional_text_item(args, 38));
    items.footer_font_name = TRY(optional_text_item(args, 41));
    items.footer_font_size = TRY(optional_f32(args, 42));
    items.footer_color = TRY(optional_text_item(args, 43));

    items.watermark_text = TRY(optional_text_item(args, 45));
    items.watermark_html = TRY(optional_text_item(args, 46));
    items.watermark_image = TRY(optional_text_item(args, 47));
    items.watermark_opacity = TRY(f32_item(args, 50));
    items.watermark_rotation_deg = TRY(f32_item(args, 51));
    items.watermark_font_name = TRY(optional_text_item(args, 52));
    items.watermark_font_size = TRY(optional_f32(args, 53));
    items.watermark_color = TRY(optional_text_item(args, 54));

    items.paginated_context = TRY(optional_text_map(args, 55));

    items.layout_strategy = TRY(optional_text_item(args, 57));
    items.accept_lazy_layout_cost = TRY(flag(args, 58));
    items.lazy_max_passes = TRY(u32_item(args, 59));
    items.lazy_budget_ms = TRY(f64_item(args, 60));
    items.jit_mode = TRY(optional_text_item(args, 61));
    items.jit_log = TRY(flag(args, 62));
    items.jit_log_path = TRY(optional_text_item(args, 63));
    items.perf_log = TRY(flag(args, 64));
    items.perf_log_path = TRY(optional_text_item(args, 65));
    items.document_timestamp = TRY(optional_text_item(args, 66));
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
    if (py_is_none(object)) return Spec();
    // The error of the isinstance test itself is dropped.
    if (!attempt(py_isinstance_builtin(object, "dict")).value_or(false)) {
        return make_err(BoundaryError::value_error(std::string(kNotWatermarkSpec)));
    }
    engine::WatermarkSpec spec;
    spec.kind = TRY(py_str_to_string(TRY(required_field(object, "kind")).get()));
    spec.value = TRY(py_str_to_string(TRY(required_field(object, "value")).get()));
    spec.layer = TRY(py_str_to_string(TRY(required_field(object, "layer")).get()));
    spec.semantics = TRY(optional_text_field(object, "semantics"));
    spec.opacity = TRY(py_to_f32(TRY(required_field(object, "opacity")).get()));
    spec.rotation_deg = TRY(py_to_f32(TRY(required_field(object, "rotation_deg")).get()));
    spec.font_name = TRY(optional_text_field(object, "font_name"));
    if (auto size = TRY(optional_field(object, "font_size"))) spec.font_size = TRY(py_to_f32(size->get()));
    spec.color = TRY(optional_text_field(object, "color"));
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
