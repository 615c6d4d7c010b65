// Arbitrary bytes through the reader: open, walk the pages, decode and tokenize their content,
// follow inherited attributes, and serialise every object back. A document or a PdfReadError,
// never a crash, a hang or unbounded memory: the budgets are lowered so that every input's work
// stays small.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/panic.h"
#include "pdfread/content_tokens.h"
#include "pdfread/document.h"
#include "pdfread/filters.h"
#include "pdfread/graph_edits.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"
#include "pdfread/serialize.h"

namespace {

using namespace qm::pdfread;

void decode_contents(const PdfDocument& document, const PdfObject& contents, PdfReadScope& scope) {
    auto resolved = pdf_resolve_reference(document.objects, contents);
    if (resolved.is_err()) return;
    if (const PdfArray* parts = resolved.value()->as_array()) {
        for (const PdfObject& part : *parts) {
            auto stream = pdf_resolve_reference(document.objects, part);
            if (stream.is_ok() && stream.value()->as_stream() != nullptr) {
                auto data = pdf_decode_stream(*stream.value()->as_stream(), &scope);
                if (data.is_ok()) (void)pdf_tokenize_content(data.value(), &scope);
            }
        }
    } else if (const PdfStream* stream = resolved.value()->as_stream()) {
        auto data = pdf_decode_stream(*stream, &scope);
        if (data.is_ok()) (void)pdf_tokenize_content(data.value(), &scope);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PdfReadLimits limits;
    limits.max_decoded_per_scope = 8u << 20;
    limits.max_values = 200000;
    limits.max_xref_entries = 100000;
    limits.scan_work_base = 1u << 20;
    auto opened = PdfDocument::parse(std::span<const std::uint8_t>(data, size), limits);
    if (opened.is_err()) return 0;
    PdfDocument document = std::move(opened).value();
    QM_VERIFY(!document.objects.empty() && !document.version.empty());

    PdfReadScope pages_scope(limits);
    const PdfPageMap pages = pdf_collect_pages(document);
    for (const auto& [number, id] : pages) {
        (void)pdf_page_inherited_media_box(document.objects, id);
        (void)pdf_page_inherited_resources(document.objects, id);
        auto page = pdf_get_object(document.objects, id);
        const PdfDictionary* dict = page.is_ok() ? page.value()->dictionary_or_stream_dictionary() : nullptr;
        const PdfObject* contents = dict ? dictionary_get(*dict, "Contents") : nullptr;
        if (contents != nullptr) decode_contents(document, *contents, pages_scope);
    }

    // Whatever opened can be serialised and renumbered.
    std::vector<std::uint8_t> out;
    for (const auto& [id, object] : document.objects) {
        out.clear();
        (void)pdf_serialize_object(out, object, 0);
    }
    pdf_prune_unreachable_objects(document);
    QM_VERIFY(pdf_renumber_objects(document, 1).is_ok());
    return 0;
}
