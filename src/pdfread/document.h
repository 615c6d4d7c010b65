#pragma once
// PdfDocument: a whole existing PDF file in memory (ISO 32000-1 §7.5): every indirect object in
// one table, the merged trailer and the header version. Opening is tolerant: cross-reference
// data is used where it works, and a scan of the file replaces it where it does not. Nothing
// refers back to the file's bytes once it is open, unless it was opened in place.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdfread/lexer.h"
#include "pdfread/limits.h"
#include "pdfread/object.h"

namespace qm::pdfread {

struct PdfDocument {
    std::string version;                  // the header's version text, UTF-8, never empty once parsed
    PdfDictionary trailer;                // newest section's value wins per key; may be empty
    PdfObjectTable objects;               // members of object streams under generation 0
    std::uint32_t max_object_number = 0;  // the greatest number among the keys, 0 when empty

    [[nodiscard]] static PdfResult<PdfDocument> parse(std::span<const std::uint8_t> data,
                                                      const PdfReadLimits& limits = {});
    // The same, its streams viewing their data in `data` (PdfStream::data_in_file), which must
    // outlive the document: for reading a large file without holding its streams twice.
    [[nodiscard]] static PdfResult<PdfDocument> parse_in_place(std::span<const std::uint8_t> data,
                                                               const PdfReadLimits& limits = {});
    // A document to build: this version, no trailer keys, no objects.
    [[nodiscard]] static PdfDocument empty(std::string version);

    // Writes the whole document as a new file with one classic cross-reference section; the file
    // at the path is replaced only once the new one is complete.
    [[nodiscard]] PdfResult<Unit> write_to_path(const std::string& path);

    // Stores the value under (max + 1, 0) and returns that number; fails "PDF object number
    // space exhausted" when max is already 4294967295.
    [[nodiscard]] PdfResult<std::uint32_t> add_object(PdfObject object);
    [[nodiscard]] PdfResult<std::uint32_t> add_dictionary(PdfDictionary dict);
    // Takes max + 1 as the new max without storing anything.
    [[nodiscard]] PdfResult<std::uint32_t> reserve_object_number();
    // Stores the value under the id, replacing; raises max to the id's number when larger.
    void set_object(PdfObjectId id, PdfObject object);
};

// Whether the file is encrypted: its trailer names an Encrypt dictionary (ISO 32000-1 §7.6).
// Nothing here decrypts: strings and streams keep the bytes of the file, and the objects kept in
// object streams, encrypted with them, are not read at all.
[[nodiscard]] bool pdf_is_encrypted(const PdfDocument& document);
// What every reader of an encrypted file's content answers.
inline constexpr std::string_view kEncryptedPdfRefusal = "encrypted pdf assets are not supported";

// The whole file (regular files only, at most 4294967295 bytes), then PdfDocument::parse; a read
// failure is the I/O kind.
[[nodiscard]] PdfResult<PdfDocument> pdf_open_file(const std::string& path);
// The bytes of a PDF file as every reader of files takes them.
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_pdf_file(const std::string& path);

struct XrefFree {
    friend bool operator==(const XrefFree&, const XrefFree&) = default;
};
struct XrefInUse {
    std::uint32_t offset = 0;
    std::uint16_t generation = 0;
    friend bool operator==(const XrefInUse&, const XrefInUse&) = default;
};
struct XrefCompressed {
    std::uint32_t stream = 0;
    std::uint32_t index = 0;
    friend bool operator==(const XrefCompressed&, const XrefCompressed&) = default;
};
using XrefEntry = std::variant<XrefFree, XrefInUse, XrefCompressed>;
using XrefTable = std::map<std::uint32_t, XrefEntry>;

// The chain of cross-reference sections from the offset, newest first, into the table and the
// merged trailer; an offset seen before ends it. Entries and keys merged before a failure stay.
[[nodiscard]] PdfResult<Unit> pdf_read_xref_chain(std::span<const std::uint8_t> data, std::uint32_t offset,
                                                  XrefTable& xref, PdfDictionary& trailer,
                                                  std::set<std::uint32_t>& visited, const PdfParseContext& context = {});

struct PdfScanResult {
    PdfObjectTable objects;
    PdfDictionary trailer;
};
// Every indirect object that parses at a digit after white space or a delimiter, the last
// definition winning; never fails. With a scope the failed candidates spend its scan work.
[[nodiscard]] PdfScanResult pdf_scan_objects(std::span<const std::uint8_t> data, const PdfParseContext& context = {});
// The last "trailer" keyword followed by a dictionary, searching backwards.
[[nodiscard]] std::optional<PdfDictionary> pdf_find_trailer(std::span<const std::uint8_t> data,
                                                            const PdfParseContext& context = {});
// Reads again, with their resolved lengths, the streams whose Length is a reference.
[[nodiscard]] PdfResult<Unit> pdf_resolve_indirect_lengths(std::span<const std::uint8_t> data, const XrefTable& xref,
                                                           PdfObjectTable& objects, const PdfParseContext& context = {});
// Copies the trailer keys of a cross-reference stream's dictionary that the trailer lacks.
void pdf_merge_stream_trailer(PdfDictionary& trailer, const PdfDictionary& stream_dict);

}  // namespace qm::pdfread
