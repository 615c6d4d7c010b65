#pragma once
// Page content streams finished off the writer's thread: each queued page becomes the final
// bytes of its stream (assembled when compiled, compressed when the settings ask for it). The
// tasks touch nothing but their job and the settings; the writer writes the results in order.

#include <string_view>

#include "pdf/compiled_text.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

// The content as stored: raw when compression is off or the content is short, else a zlib
// stream, at the fast effort for large pages unless the output is to be compact.
[[nodiscard]] EncodedPageStream encode_page_stream(const PageEncodeSettings& settings,
                                                   std::string_view content);

// Encodes one job: assembled when compiled, compressed by encode_page_stream, shared when
// encoded already.
[[nodiscard]] WriterResult<EncodedPageStream> run_page_encode_task(const PageEncodeSettings& settings,
                                                                   const PageEncodeJob& job);

}  // namespace qm::pdf
