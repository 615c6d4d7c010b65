#pragma once
// Stream filters (ISO 32000-1 §7.4): Flate, LZW, ASCII85, ASCIIHex and RunLength, with the PNG
// and TIFF predictors after Flate and LZW. Image codecs are not decoded here.

#include <cstdint>
#include <string>
#include <vector>

#include "pdfread/limits.h"
#include "pdfread/object.h"

namespace qm::pdfread {

// The stream's data through its Filter chain with its DecodeParms. With a scope, every step's
// output counts against the scope's decoded budget and its limits' step size; without one, a
// step may produce kDecodeStepLimit bytes.
[[nodiscard]] PdfResult<std::vector<std::uint8_t>> pdf_decode_stream(const PdfStream& stream,
                                                                     PdfReadScope* scope = nullptr);

// Undoes the predictor that the parameters name (none, TIFF 2, PNG 10-15).
[[nodiscard]] PdfResult<std::vector<std::uint8_t>> pdf_apply_predictor(std::vector<std::uint8_t> data,
                                                                       const PdfDictionary* params);

// The names of an array, or the not-a-type error "a name" at its first other element.
[[nodiscard]] PdfResult<std::vector<std::string>> pdf_array_names(const PdfArray& array);

}  // namespace qm::pdfread
