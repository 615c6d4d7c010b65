#include "pdf/page_encoding.h"

#include "codec/deflate.h"
#include "pdf/compiled_flow.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::size_t kFastCompressionBytes = 4096;
constexpr std::uint32_t kCompactEffort = 64;
constexpr std::uint32_t kFastEffort = 4;

}  // namespace

EncodedPageStream encode_page_stream(const PageEncodeSettings& settings, std::string_view content) {
    EncodedPageStream out;
    out.raw_length = content.size();
    if (!settings.compress || content.size() < settings.min_bytes) {
        out.data = std::make_shared<const std::string>(content);
        return out;
    }
    const std::uint32_t effort = settings.compact || content.size() < kFastCompressionBytes ? kCompactEffort : kFastEffort;
    out.data = std::make_shared<const std::string>(codec::zlib_compress_parallel_text(text_as_bytes(content), effort));
    out.flate = true;
    return out;
}

WriterResult<EncodedPageStream> run_page_encode_task(const PageEncodeSettings& settings, const PageEncodeJob& job) {
    if (const auto* encoded = std::get_if<EncodedPageStream>(&job)) return *encoded;
    if (const auto* compiled = std::get_if<CompiledPageJob>(&job))
        return encode_page_stream(settings,
                                  TRY(assemble_compiled_page(*compiled->program, compiled->overrides, compiled->info)));
    return encode_page_stream(settings, std::get<std::string>(job));
}

}  // namespace qm::pdf
