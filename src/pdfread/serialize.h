#pragma once
// Writing PdfObject values back as PDF syntax: one space between tokens, dictionary entries in
// key order, reals with at most seven decimals, strings in the form they were read.

#include <cstdint>
#include <string_view>
#include <vector>

#include "pdfread/object.h"

namespace qm::pdfread {

// Values deeper than this fail to write; a dictionary counts two levels.
inline constexpr std::uint32_t kMaxSerializeDepth = 256;

// Appends the object's text; fails "PDF serialization nesting limit exceeded" above the depth
// limit (what was appended before stays in the buffer).
[[nodiscard]] PdfResult<Unit> pdf_serialize_object(std::vector<std::uint8_t>& out, const PdfObject& object,
                                                   std::uint32_t depth);
// "<< /Key value … >>" with each value at depth + 1; no depth check of its own.
[[nodiscard]] PdfResult<Unit> pdf_serialize_dictionary(std::vector<std::uint8_t>& out, const PdfDictionary& dict,
                                                       std::uint32_t depth);
// Appends text as bytes.
inline void pdf_append_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// "/" and the name with # escapes.
void pdf_serialize_name(std::vector<std::uint8_t>& out, std::string_view bytes);

}  // namespace qm::pdfread
