#pragma once
// Reading numbers and arrays of numbers out of the objects of an existing PDF file, with
// references resolved through the document's bounded resolver.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "pdfread/document.h"

namespace qm::pdfcontent {

// The object itself, or what its reference chain leads to; null when that cannot be resolved.
[[nodiscard]] const pdfread::PdfObject* pdf_resolved(const pdfread::PdfDocument& doc, const pdfread::PdfObject& object);
// The resolved value under the key, or null.
[[nodiscard]] const pdfread::PdfObject* pdf_entry(const pdfread::PdfDocument& doc, const pdfread::PdfDictionary& dict,
                                                  std::string_view key);
// An Integer or Real (resolved) as a float.
[[nodiscard]] std::optional<float> pdf_number(const pdfread::PdfDocument& doc, const pdfread::PdfObject& object);
[[nodiscard]] std::optional<float> pdf_number_entry(const pdfread::PdfDocument& doc, const pdfread::PdfDictionary& dict,
                                                    std::string_view key);
// An array (resolved) whose elements are all numbers; none for anything else.
[[nodiscard]] std::optional<std::vector<float>> pdf_number_array(const pdfread::PdfDocument& doc,
                                                                 const pdfread::PdfObject& object);
[[nodiscard]] std::optional<std::vector<float>> pdf_number_array_entry(const pdfread::PdfDocument& doc,
                                                                       const pdfread::PdfDictionary& dict,
                                                                       std::string_view key);
// The first N numbers of a number array; none when it is shorter.
template <std::size_t N>
[[nodiscard]] std::optional<std::array<float, N>> pdf_leading_numbers(const pdfread::PdfDocument& doc,
                                                                      const pdfread::PdfObject& object) {
    const std::optional<std::vector<float>> numbers = pdf_number_array(doc, object);
    if (!numbers || numbers->size() < N) return std::nullopt;
    std::array<float, N> out{};
    std::copy_n(numbers->begin(), N, out.begin());
    return out;
}
// A Boolean (resolved) under the key; `fallback` when absent or of another kind.
[[nodiscard]] bool pdf_bool_entry(const pdfread::PdfDocument& doc, const pdfread::PdfDictionary& dict,
                                  std::string_view key, bool fallback);

}  // namespace qm::pdfcontent
