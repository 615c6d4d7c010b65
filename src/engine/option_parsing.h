#pragma once
// Reading the 68 converted items of PdfEngine.new into EngineOptions. The boundary converts the
// Python items into EngineOptionItems (in item order, native types); the parser checks them in
// a fixed order of steps and stops at the first failure with the message Python will see as a
// ValueError.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "engine/engine_options.h"
#include "engine/option_error.h"
#include "engine/watermark.h"
#include "pdf/document_options.h"

namespace qm::engine {

struct OptionDictEntry;

// An option item of the kind "any Python object", as the boundary saw it: the outcome of each
// conversion the readers may try, so that the readers decide what to accept without Python.
// An object that none of them accepts (None inside a dict, a list, a float where an int is
// required) simply leaves the corresponding field empty.
struct OptionValue {
    std::optional<double> as_f64;         // the float conversion (ints and bools included)
    std::optional<std::int64_t> as_i64;   // the signed 64-bit integer conversion
    std::optional<std::uint32_t> as_u32;  // the unsigned 32-bit integer conversion
    std::optional<std::string> as_str;    // set for instances of str
    // Set for instances of dict: the items in the dictionary's own order.
    std::optional<std::vector<OptionDictEntry>> dict;

    // The value of the str key `key`, when the dict holds one.
    [[nodiscard]] const OptionValue* lookup(std::string_view key) const;

    // What the boundary produces for common Python values.
    [[nodiscard]] static OptionValue integer(std::int64_t value);
    [[nodiscard]] static OptionValue boolean(bool value);
    [[nodiscard]] static OptionValue real(double value);
    [[nodiscard]] static OptionValue text(std::string value);
    [[nodiscard]] static OptionValue dictionary(std::vector<OptionDictEntry> entries);
    // None, a list, or any object no conversion accepts.
    [[nodiscard]] static OptionValue opaque();
};

struct OptionDictEntry {
    OptionValue key;
    OptionValue value;
};

// Defined once the entry type is complete: clang instantiates the dict member's destructor here.
inline OptionValue OptionValue::boolean(bool value) { return integer(value ? 1 : 0); }
inline OptionValue OptionValue::opaque() { return {}; }

using OptionalValue = std::optional<OptionValue>;  // absent for Python None
using OptionalText = std::optional<std::string>;

// The converted items of PdfEngine.new, in item order (the comments give the item numbers).
// Absent optional items are Python None. The defaults of the required items are chosen so that
// a default-constructed record parses to a default EngineOptions.
struct EngineOptionItems {
    OptionalValue page_width;                        // 0
    OptionalValue page_height;                       // 1
    OptionalValue page_margin;                       // 2
    OptionalValue page_margins;                      // 3
    std::optional<std::vector<std::string>> font_dirs;   // 4
    std::optional<std::vector<std::string>> font_files;  // 5
    bool document_flag_a = true;                     // 6
    bool engine_flag_a = false;                      // 7
    bool engine_flag_b = true;                       // 8
    bool document_flag_b = true;                     // 9
    bool document_flag_c = true;                     // 10
    bool font_registry_flag = true;                  // 11
    OptionalValue pdf_version;                       // 12
    OptionalValue pdf_profile;                       // 13
    OptionalText output_intent_icc;                  // 14
    OptionalText output_intent_identifier;           // 15
    OptionalText output_intent_info;                 // 16
    std::optional<std::uint8_t> output_intent_components;  // 17
    OptionalText color_space;                        // 18
    OptionalText document_lang;                      // 19
    OptionalText document_title;                     // 20
    OptionalText header_text_first;                  // 21
    OptionalText header_text;                        // 22
    OptionalText header_text_last;                   // 23
    OptionalValue header_x;                          // 24
    OptionalValue header_y;                          // 25
    OptionalText header_font_name;                   // 26
    std::optional<float> header_font_size;           // 27
    OptionalText header_color;                       // 28
    OptionalText header_html_first;                  // 29
    OptionalText header_html;                        // 30
    OptionalText header_html_last;                   // 31
    OptionalValue header_html_x;                     // 32
    OptionalValue header_html_y;                     // 33
    OptionalValue header_html_width;                 // 34
    OptionalValue header_html_height;                // 35
    OptionalText footer_text_first;                  // 36
    OptionalText footer_text;                        // 37
    OptionalText footer_text_last;                   // 38
    OptionalValue footer_x;                          // 39
    OptionalValue footer_y;                          // 40
    OptionalText footer_font_name;                   // 41
    std::optional<float> footer_font_size;           // 42
    OptionalText footer_color;                       // 43
    std::optional<WatermarkSpec> watermark;          // 44
    OptionalText watermark_text;                     // 45
    OptionalText watermark_html;                     // 46
    OptionalText watermark_image;                    // 47
    std::string watermark_layer = "overlay";         // 48
    std::string watermark_semantics = "artifact";    // 49
    float watermark_opacity = 0.15f;                 // 50
    float watermark_rotation_deg = 0.0f;             // 51
    OptionalText watermark_font_name;                // 52
    std::optional<float> watermark_font_size;        // 53
    OptionalText watermark_color;                    // 54
    // 55: a Python dict of str to str; its order carries no meaning.
    std::optional<std::vector<std::pair<std::string, std::string>>> paginated_context;
    OptionalValue template_binding;                  // 56
    OptionalText layout_strategy;                    // 57
    bool accept_lazy_layout_cost = false;            // 58
    std::uint32_t lazy_max_passes = 4;               // 59
    double lazy_budget_ms = 50.0;                    // 60
    OptionalText jit_mode;                           // 61
    bool jit_log = false;                            // 62
    OptionalText jit_log_path;                       // 63
    bool perf_log = false;                           // 64
    OptionalText perf_log_path;                      // 65
    OptionalText document_timestamp;                 // 66
    // 67: job records already read and validated, or a reader that does so at its step (the
    // boundary reads the Python object only once the options before it have been checked).
    std::optional<pdf::PdfVtJob> pdf_vt_job;
    std::function<Result<std::optional<pdf::PdfVtJob>, OptionError>()> pdf_vt_job_reader;
};

// Every step of option parsing up to the engine build, in order; the first failure wins.
[[nodiscard]] Result<EngineOptions, OptionError> parse_engine_options(EngineOptionItems items);

// --- page size and margins ------------------------------------------------------------------

// A length in points from a text such as "12", "8.5in", "210mm", " 12 MM "; nothing when the
// text is not a length.
[[nodiscard]] std::optional<float> parse_length_points(std::string_view text);
// A number, an integer or a length text, in points; absent stays absent.
[[nodiscard]] Result<std::optional<float>, OptionError> page_dimension_from_py(const OptionalValue& item);
// A number or length on all four sides, or a dict of "top", "right", "bottom", "left". A side
// that is NaN or infinite fails, named after `option`.
[[nodiscard]] Result<PageMargins, OptionError> page_margins_from_py(const OptionValue& value, std::string_view option);
// The points themselves, or the error of an `option` that is NaN or infinite: drawn, such a length
// would silently become 0.
[[nodiscard]] Result<float, OptionError> finite_length(std::string_view option, float points);
// The page_width/page_height, page_margin and page_margins steps.
[[nodiscard]] Result<Unit, OptionError> read_page_size(EngineOptions& options, const OptionalValue& width,
                                                       const OptionalValue& height);
[[nodiscard]] Result<Unit, OptionError> read_page_margin(EngineOptions& options, const OptionalValue& margin);
[[nodiscard]] Result<Unit, OptionError> read_page_margins(EngineOptions& options, const OptionalValue& margins);

// --- profile, version, colour space, output intent ---------------------------------------

[[nodiscard]] Result<std::optional<pdf::PdfProfile>, OptionError> pdf_profile_from_py(const OptionalValue& item);
[[nodiscard]] Result<std::optional<pdf::PdfVersion>, OptionError> pdf_version_from_py(const OptionalValue& item);
[[nodiscard]] Result<pdf::DocumentColorSpace, std::string> parse_color_space(std::string_view text);
[[nodiscard]] Result<std::optional<pdf::OutputIntent>, OptionError> output_intent_from_options(
    OptionalText icc, OptionalText identifier, OptionalText info, std::optional<std::uint8_t> components);

// --- template binding, layout strategy --------------------------------------------------

[[nodiscard]] Result<TemplateBindingConfig, OptionError> template_binding_from_py(const OptionValue& value);
// "eager" gives false, "lazy" true.
[[nodiscard]] Result<bool, std::string> parse_layout_strategy(std::string_view text);

}  // namespace qm::engine
