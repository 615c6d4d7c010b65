// Arbitrary bytes as an XMP packet and as a PDF file through the inspection: the namespace
// resolution and property lookups of the packet, and the claims, DPart walk, reuse hints and
// print contract of the file. A record or an inspection error, never a crash, a hang or
// unbounded memory: the reader's budgets are lowered so every input's work stays small.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/panic.h"
#include "pdfread/inspect.h"
#include "pdfread/xmp.h"

namespace {

using namespace qm::pdfread;

void query_packet(std::span<const std::uint8_t> bytes) {
    const auto packet = XmpPacket::parse(bytes);
    const XmpPacket* read = packet ? &*packet : nullptr;
    const std::pair<std::string_view, std::string_view> properties[] = {
        {kDublinCoreNamespace, "title"},        {kXmpBasicNamespace, "ModifyDate"},
        {kPdfxIdNamespace, "GTS_PDFXVersion"},  {kXmpMediaManagementNamespace, "DocumentID"},
        {kPdfSchemaNamespace, "Trapped"},       {kPdfvtIdNamespace, "GTS_PDFVTModDate"},
    };
    for (const auto& [ns, local] : properties) (void)xmp_property_value(read, ns, local);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    query_packet(bytes);

    PdfReadLimits limits;
    limits.max_decoded_per_scope = 8u << 20;
    limits.max_values = 200000;
    limits.max_xref_entries = 100000;
    limits.scan_work_base = 1u << 20;
    const auto inspected = pdf_inspect_bytes(bytes, limits);
    if (inspected.is_err()) {
        QM_VERIFY(inspected.error().code == PdfIssueCode::ParseFailed && !inspected.error().message.empty());
        return 0;
    }
    const PdfInspection& inspection = inspected.value();
    QM_VERIFY(inspection.file_size_bytes == size);
    for (const PdfVtPart& part : inspection.pdfvt_parts) {
        QM_VERIFY(part.depth < 64);
        QM_VERIFY(part.first_page.has_value() == part.last_page.has_value());
        if (part.first_page) QM_VERIFY(*part.first_page <= *part.last_page && *part.last_page <= inspection.page_count);
    }
    (void)pdf_composition_issues(inspection);
    return 0;
}
