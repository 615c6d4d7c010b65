#pragma once
// PdfReadError: the one error value of the PDF reader. Callers outside the reader only show its
// display text, so the six texts are fixed to the byte.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/io_error.h"
#include "base/result.h"

namespace qm::pdfread {

// An indirect object's number and generation; ordered by number, then generation.
struct PdfObjectId {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    friend auto operator<=>(const PdfObjectId&, const PdfObjectId&) = default;
};

// The kinds an operation expects, as the not-a-type error names them.
inline constexpr std::string_view kExpectDictionary = "a dictionary";
inline constexpr std::string_view kExpectDictionaryKey = "a dictionary key";
inline constexpr std::string_view kExpectReference = "a reference";
inline constexpr std::string_view kExpectInteger = "an integer";
inline constexpr std::string_view kExpectName = "a name";
inline constexpr std::string_view kExpectArray = "an array";
inline constexpr std::string_view kExpectStream = "a stream";
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectContentStream = "a content stream";

struct PdfReadError {
    // The variant numbers 0 to 5.
    enum class Kind : std::uint8_t { Io = 0, Parse = 1, MissingObject = 2, UnexpectedType = 3, UnsupportedFilter = 4, Stream = 5 };

    Kind kind = Kind::Parse;
    std::string text;           // Io, Parse, Stream: the message; UnsupportedFilter: the filter name
    PdfObjectId missing{};      // MissingObject
    std::string_view expected;  // UnexpectedType: one of the kExpect phrases, never owned

    [[nodiscard]] static PdfReadError io(const IoError& error) { return {Kind::Io, error.text(), {}, {}}; }
    [[nodiscard]] static PdfReadError parse(std::string message) { return {Kind::Parse, std::move(message), {}, {}}; }
    [[nodiscard]] static PdfReadError missing_object(PdfObjectId id) { return {Kind::MissingObject, {}, id, {}}; }
    [[nodiscard]] static PdfReadError unexpected_type(std::string_view expected) {
        return {Kind::UnexpectedType, {}, {}, expected};
    }
    [[nodiscard]] static PdfReadError unsupported_filter(std::string name) {
        return {Kind::UnsupportedFilter, std::move(name), {}, {}};
    }
    [[nodiscard]] static PdfReadError stream(std::string message) { return {Kind::Stream, std::move(message), {}, {}}; }

    // "I/O error: …", "PDF parse error: …", "missing PDF object {n} {g}", "PDF object is not …",
    // "unsupported PDF filter …", "PDF stream error: …"; nothing before or after.
    [[nodiscard]] std::string display() const;

    friend bool operator==(const PdfReadError&, const PdfReadError&) = default;
};

[[nodiscard]] inline std::string pdf_read_error_to_string(const PdfReadError& error) { return error.display(); }

template <typename T>
using PdfResult = Result<T, PdfReadError>;

}  // namespace qm::pdfread
