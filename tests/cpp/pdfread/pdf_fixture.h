#pragma once
// Lays out small PDF files from object texts and writes correct cross-reference data for them:
// classic tables or cross-reference streams, with switches for the damage a test needs.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../base/bytes_of.h"
#include "pdfread/document.h"
#include "pdfread/lexer.h"

namespace qm::pdfread::test {

using qm::test::bytes_of;
inline std::string text_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

inline PdfObject integer(std::int64_t value) { return PdfObject(value); }

// One direct value, or a dictionary, from its text.
inline PdfObject value_of(std::string_view text) {
    const auto bytes = bytes_of(text);
    PdfLexer lexer{bytes};
    auto value = pdf_parse_value(lexer, 0);
    EXPECT_TRUE(value.is_ok()) << text;
    return value.is_ok() ? std::move(value).value() : PdfObject();
}
inline PdfDictionary dict_of(std::string_view text) {
    const PdfObject value = value_of(text);
    return value.as_dictionary() ? *value.as_dictionary() : PdfDictionary{};
}

inline PdfObject string_of(std::string bytes) { return PdfObject(PdfString{std::move(bytes), false}); }

// "<< … /Length n >>\nstream\n{data}\nendstream" for an uncompressed stream.
inline std::string stream_body(std::string_view dict_entries, std::string_view data) {
    return "<< " + std::string(dict_entries) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           std::string(data) + "\nendstream";
}

// The body of an uncompressed object stream holding these (number, value text) members.
inline std::string object_stream_body(const std::vector<std::pair<std::uint32_t, std::string>>& members) {
    std::string header;
    std::string values;
    for (const auto& [number, value] : members) {
        header += std::to_string(number) + " " + std::to_string(values.size()) + " ";
        values += value + " ";
    }
    return stream_body("/Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(header.size()),
                       header + values);
}

class PdfFixture {
public:
    explicit PdfFixture(std::string header = "%PDF-1.7\n") : data_(std::move(header)) {}

    PdfFixture& object(std::uint32_t number, std::string_view body, std::uint16_t generation = 0) {
        offsets_[number] = {data_.size(), generation};
        data_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + std::string(body) + "\nendobj\n";
        return *this;
    }
    PdfFixture& raw(std::string_view text) {
        data_ += text;
        return *this;
    }
    // Objects 2, 3, … stored in object stream `stream` (its number) under this index order.
    PdfFixture& compressed(std::uint32_t number, std::uint32_t stream, std::uint32_t index) {
        compressed_[number] = {stream, index};
        return *this;
    }
    std::size_t offset_of(std::uint32_t number) const { return offsets_.at(number).first; }
    std::size_t size() const { return data_.size(); }

    // A classic section over every object written so far (object 0 free), every offset moved by
    // `shift`; returns the offset of its "xref".
    std::size_t classic_xref(std::string_view trailer_entries, long shift = 0) {
        const std::size_t at = data_.size();
        data_ += "xref\n0 1\n0000000000 65535 f \n";
        for (auto run = offsets_.begin(); run != offsets_.end();) {
            auto end = std::next(run);
            std::uint32_t count = 1;
            while (end != offsets_.end() && end->first == run->first + count) ++end, ++count;
            data_ += std::to_string(run->first) + " " + std::to_string(count) + "\n";
            for (auto entry = run; entry != end; ++entry) {
                data_ += padded(static_cast<std::size_t>(static_cast<long>(entry->second.first) + shift), 10) + " " +
                         padded(entry->second.second, 5) + " n \n";
            }
            run = end;
        }
        data_ += "trailer\n<< " + std::string(trailer_entries) + " >>\n";
        return at;
    }

    // An uncompressed cross-reference stream (W [1 4 2]) as object `number`, over every object
    // written so far, the compressed members and itself.
    std::size_t xref_stream(std::uint32_t number, std::string_view extra_entries) {
        const std::size_t at = data_.size();
        std::map<std::uint32_t, std::string> rows;
        for (const auto& [n, place] : offsets_) rows[n] = row(1, place.first, place.second);
        for (const auto& [n, place] : compressed_) rows[n] = row(2, place.first, place.second);
        rows[number] = row(1, at, 0);
        std::string index;
        std::string data;
        for (auto run = rows.begin(); run != rows.end();) {
            auto end = std::next(run);
            std::uint32_t count = 1;
            while (end != rows.end() && end->first == run->first + count) ++end, ++count;
            index += std::to_string(run->first) + " " + std::to_string(count) + " ";
            for (auto entry = run; entry != end; ++entry) data += entry->second;
            run = end;
        }
        object(number, stream_body("/Type /XRef /W [1 4 2] /Index [" + index + "] /Size " +
                                       std::to_string(rows.rbegin()->first + 1) + " " + std::string(extra_entries),
                                   data));
        return at;
    }

    PdfFixture& startxref(std::size_t offset) {
        data_ += "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
        return *this;
    }

    std::vector<std::uint8_t> bytes() const { return bytes_of(data_); }
    const std::string& text() const { return data_; }

private:
    static std::string padded(std::size_t value, std::size_t digits) {
        std::string text = std::to_string(value);
        return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
    }
    static std::string row(std::uint8_t type, std::uint64_t second, std::uint64_t third) {
        std::string out(1, static_cast<char>(type));
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((second >> shift) & 0xFF));
        out.push_back(static_cast<char>((third >> 8) & 0xFF));
        out.push_back(static_cast<char>(third & 0xFF));
        return out;
    }

    std::string data_;
    std::map<std::uint32_t, std::pair<std::size_t, std::uint16_t>> offsets_;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> compressed_;
};

// A one-page document: catalog 1, pages 2, page 3, content 4 holding `content`.
inline PdfFixture one_page_fixture(std::string_view content = "BT ET") {
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
        .object(4, stream_body("", content));
    return pdf;
}

inline PdfDocument open_ok(const PdfFixture& pdf, const PdfReadLimits& limits = {}) {
    auto document = PdfDocument::parse(pdf.bytes(), limits);
    EXPECT_TRUE(document.is_ok()) << (document.is_err() ? document.error().display() : "");
    return document.is_ok() ? std::move(document).value() : PdfDocument{};
}

// A document whose table holds these (number, object body text) objects, streams included, and
// no trailer keys.
inline PdfDocument objects_of(const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
    PdfFixture pdf;
    for (const auto& [number, body] : objects) pdf.object(number, body);
    PdfDocument document = open_ok(pdf);
    document.trailer.clear();
    return document;
}

inline std::string open_error(std::string_view bytes, const PdfReadLimits& limits = {}) {
    auto document = PdfDocument::parse(bytes_of(bytes), limits);
    return document.is_err() ? document.error().display() : "opened";
}

}  // namespace qm::pdfread::test
