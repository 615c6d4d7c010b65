#pragma once
// What an existing PDF file is and claims to be: version, pages, encryption, the conformance
// claims of its metadata (by exact byte markers anywhere in the file, and by the properties of
// the catalog's XMP packet in attribute or element form), structural facts, the PDF/VT
// document-part tree with its checks, the seed blockers and, for PDF/X-4 and PDF/VT-1 claims,
// the print contract. Only an unreadable or unparsable file
// fails; every later problem becomes a flag, a blocker or a contract code.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/vt_job.h"
#include "pdfread/limits.h"

namespace qm::pdfread {

enum class PdfIssueCode : std::uint8_t { ParseFailed = 0, EncryptedUnsupported = 1, EmptyOrNoPages = 2, IoError = 3 };

// "PDF_PARSE_FAILED", "PDF_ENCRYPTED_UNSUPPORTED", "PDF_EMPTY_OR_NO_PAGES", "PDF_IO_ERROR".
[[nodiscard]] std::string_view pdf_issue_code_text(PdfIssueCode code);

// Only ParseFailed (the reader's display text) or IoError (the system's text) occur.
struct PdfInspectError {
    PdfIssueCode code = PdfIssueCode::ParseFailed;
    std::string message;
    friend bool operator==(const PdfInspectError&, const PdfInspectError&) = default;
};

// One DPart node reached by the walk.
struct PdfVtPart {
    std::uint32_t depth = 0;
    std::uint32_t object_id = 0;  // the node's object number
    std::string name;             // NodeNameList at the depth, empty past its end
    std::optional<std::string> id;  // DPM Quillmark/ID
    std::optional<std::uint32_t> first_page, last_page;  // 1-based, both or neither
    pdf::DpmMap metadata;
    friend bool operator==(const PdfVtPart&, const PdfVtPart&) = default;
};

struct PdfInspection {
    std::optional<std::uint32_t> pdfvt_record_level;
    std::vector<std::string> claims;  // sorted by bytes, each once
    std::vector<PdfVtPart> pdfvt_parts;
    std::vector<std::string> seed_blockers;  // in rule order
    std::optional<std::string> document_timestamp;
    std::uint32_t embedded_font_count = 0;
    std::uint32_t pdfvt_record_count = 0;
    std::uint32_t pdfvt_document_count = 0;
    std::uint32_t pdfvt_dpm_node_count = 0;
    std::uint32_t pdfvt_reuse_hint_count = 0;
    std::uint32_t pdfvt_encapsulated_xobject_count = 0;
    bool metadata_present = false;
    bool output_intent_present = false;
    bool struct_tree_root_present = false;
    bool mark_info_present = false;
    bool lang_present = false;
    bool embedded_files_present = false;
    bool pdf_declaration_present = false;
    bool dpart_root_present = false;
    bool dpart_present = false;
    bool page_dpart_present = false;
    bool pdfvt_dpart_root_node_valid = false;
    bool pdfvt_dpart_parent_valid = false;
    bool pdfvt_dpart_node_name_list_valid = false;
    bool pdfvt_dpart_leaf_valid = false;
    bool pdfvt_dpart_page_range_valid = false;
    bool pdfvt_dpart_graph_valid = false;
    bool pdfvt_dpm_valid = false;
    std::optional<bool> pdfvt_mod_date_matches_xmp;
    std::optional<bool> pdfx_contract_valid;
    std::optional<bool> pdfvt_reuse_hints_valid;
    std::string pdf_version;
    std::vector<std::pair<std::string, std::string>> warnings;  // code and message; nothing adds any
    std::uint32_t page_count = 0;
    std::uint32_t file_size_bytes = 0;
    bool encrypted = false;  // the trailer has Encrypt
};

// Reads the whole (regular) file; a failed read is IoError with the system's text.
[[nodiscard]] Result<PdfInspection, PdfInspectError> pdf_inspect_file(const std::string& path,
                                                                      const PdfReadLimits& limits = {});
[[nodiscard]] Result<PdfInspection, PdfInspectError> pdf_inspect_bytes(std::span<const std::uint8_t> bytes,
                                                                       const PdfReadLimits& limits = {});

// EncryptedUnsupported when encrypted, then EmptyOrNoPages without pages.
[[nodiscard]] std::vector<PdfIssueCode> pdf_composition_issues(const PdfInspection& inspection);

struct PdfAssetIssue {
    PdfIssueCode code;
    std::string_view message;  // "encrypted pdf assets are not supported" or "pdf has no pages"
};
// The first composition issue, which keeps a PDF out of an asset bundle.
[[nodiscard]] std::optional<PdfAssetIssue> pdf_asset_first_issue(const PdfInspection& inspection);

// The value between the quotes (" or ') right after the first occurrence of `key`; none when no
// quote follows, the closing quote is missing or the value is not UTF-8.
[[nodiscard]] std::optional<std::string_view> find_quoted_attribute(std::string_view text, std::string_view key);

}  // namespace qm::pdfread
