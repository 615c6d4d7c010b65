#pragma once
// Small objects of existing PDF files for the tests of colour spaces, functions, images and
// shadings: values from their text, streams with raw or Flate-compressed data, documents with
// indirect objects.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "../pdfread/pdf_fixture.h"
#include "codec/deflate.h"
#include "pdfread/document.h"

namespace qm::pdfcontent::test {

using pdfread::test::bytes_of;
using pdfread::test::dict_of;
using pdfread::test::value_of;

inline pdfread::PdfStream stream_of(std::string_view dict, std::vector<std::uint8_t> data) {
    return pdfread::PdfStream{dict_of(dict), std::move(data)};
}
inline pdfread::PdfStream flate_stream_of(std::string_view dict, const std::vector<std::uint8_t>& data) {
    pdfread::PdfStream stream{dict_of(dict), codec::zlib_compress_parallel(data, 8)};
    stream.dict["Filter"] = pdfread::make_name("FlateDecode");
    return stream;
}

// A document holding the objects under (number, 0).
inline pdfread::PdfDocument document_of(std::vector<std::pair<std::uint32_t, pdfread::PdfObject>> objects) {
    pdfread::PdfDocument doc = pdfread::PdfDocument::empty("1.7");
    for (auto& [number, object] : objects) doc.set_object({number, 0}, std::move(object));
    return doc;
}

}  // namespace qm::pdfcontent::test
