// The text readers of engine options: lengths, keywords, colours, timestamps, profile names
// and Base64 payloads. Each answers a value or an error for any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/base64.h"
#include "engine/option_parsing.h"
#include "engine/watermark.h"
#include "pdf/conformance_profile.h"
#include "pdf/document_timestamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace qm;
    (void)engine::parse_length_points(text);
    (void)engine::parse_hex_color(text);
    (void)engine::parse_watermark_layer(text);
    (void)engine::parse_watermark_semantics(text);
    (void)engine::parse_color_space(text);
    (void)engine::parse_layout_strategy(text);
    (void)engine::pdf_version_from_py(engine::OptionValue::text(std::string(text)));
    if (auto profile = pdf::parse_pdf_profile(text); profile.is_err()) (void)profile.error().message();
    if (text != "current") (void)pdf::parse_document_timestamp(text);
    (void)pdf::pdf_date_from_timestamp_text(text);
    (void)base64_decode(text);
    engine::EngineOptionItems items;
    items.page_margins = engine::OptionValue::dictionary({{engine::OptionValue::text(std::string(text)),
                                                          engine::OptionValue::text(std::string(text))}});
    items.paginated_context = {{{std::string(text), std::string(text)}}};
    items.jit_mode = std::string(text);
    (void)engine::parse_engine_options(std::move(items));
    return 0;
}
