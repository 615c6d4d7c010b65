#pragma once
// Inspection of existing PDF files for Python: `inspect_pdf`, the PDF keys of `Asset.info`, and
// the template catalog that `inspect_template_catalog` and `PdfEngine.plan_template_compose`
// read. Everything runs with the interpreter lock held.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "boundary/boundary_error.h"
#include "boundary/composite_args.h"
#include "pdf/vt_job.h"
#include "pdfread/inspect.h"

namespace qm::boundary {

// One checked template PDF of a catalog: id and path trimmed of Unicode white space.
struct TemplateCatalogInfo {
    std::string template_id;
    std::string path;
    pdfread::PdfInspection inspection;
    std::vector<pdfread::PdfIssueCode> issues;
};

[[nodiscard]] BResult<PyRef> inspect_pdf(PyObject* args);
[[nodiscard]] BResult<PyRef> inspect_template_catalog(PyObject* args);

// The (template id, PDF path) items with each file inspected. Fails on an empty catalog, a blank
// or repeated id, a blank path or a failed inspection.
[[nodiscard]] BResult<std::vector<TemplateCatalogInfo>> read_template_catalog(const TextPairs& items);
// {"ok", "templates": [...], "metrics": {...}}.
[[nodiscard]] BResult<PyRef> template_catalog_to_dict(const std::vector<TemplateCatalogInfo>& entries);
// ["PDF_ENCRYPTED_UNSUPPORTED", ...] as a list of str.
[[nodiscard]] BResult<PyRef> issue_names_to_list(const std::vector<pdfread::PdfIssueCode>& issues);

// Adds "pdf_version", "page_count", "encrypted", "profile", "composition_supported" and
// "composition_issues" for PDF data; data that does not parse fails "invalid pdf data: …".
[[nodiscard]] BResult<Unit> add_pdf_asset_info(PyObject* dict, std::span<const std::uint8_t> data);

// One dict per part: "object_id", "depth", "name", "id", "first_page", "last_page", "metadata".
[[nodiscard]] BResult<PyRef> document_parts_to_list(std::span<const pdfread::PdfVtPart> parts);
// str, int, float, bool, list or dict (keys in byte order).
[[nodiscard]] BResult<PyRef> dpm_value_to_py(const pdf::DpmValue& value);

}  // namespace qm::boundary
