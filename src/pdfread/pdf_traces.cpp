#include "pdfread/pdf_traces.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/keyword_text.h"
#include "pdfread/limits.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace qm::pdfread {

namespace {

trace::TraceWarning parse_error_warning(const PdfReadError& error) {
    return {std::string(kPdfParseErrorCode), std::nullopt, error.display()};
}

trace::TraceWarning encrypted_warning() {
    return {std::string(kPdfEncryptedCode), std::nullopt, std::string(kEncryptedPdfRefusal)};
}

// The trimmed text of a text chunk; empty for an error or a blank text.
std::string_view chunk_text(const PdfTextEntry& chunk) {
    const auto* text = std::get_if<std::string>(&chunk);
    return text == nullptr ? std::string_view{} : trim_white_space(*text);
}

}  // namespace

StructureTokenCounts count_structure_tokens(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    StructureTokenCounts counts{};
    for (std::size_t t = 0; t < kStructureTokens.size(); ++t) {
        for (std::size_t at = text.find(kStructureTokens[t]); at != std::string_view::npos;
             at = text.find(kStructureTokens[t], at + 1)) {
            ++counts[t];
        }
    }
    return counts;
}

PdfResult<PdfStructureFlags> read_pdf_structure_flags(const PdfDocument& document) {
    PdfStructureFlags flags;
    if (const PdfObject* root = dictionary_get(document.trailer, "Root")) {
        const PdfObject* catalog_object = TRY(pdf_resolve_reference(document.objects, *root));
        if (const PdfDictionary* catalog = catalog_object->as_dictionary()) {
            flags.struct_tree_root = catalog->contains("StructTreeRoot");
            flags.lang = catalog->contains("Lang");
            if (const PdfObject* mark_info = dictionary_get(*catalog, "MarkInfo")) {
                flags.mark_info = true;
                const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, *mark_info));
                if (const PdfDictionary* mark_dict = resolved->as_dictionary()) {
                    const PdfObject* marked = dictionary_get(*mark_dict, "Marked");
                    flags.marked_true = marked != nullptr && marked->as_bool() != nullptr && *marked->as_bool();
                }
            }
        }
    }
    if (const PdfObject* info = dictionary_get(document.trailer, "Info")) {
        const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, *info));
        if (const PdfDictionary* info_dict = resolved->as_dictionary()) flags.title = info_dict->contains("Title");
    }
    return flags;
}

PdfStructureTrace trace_pdf_structure(std::span<const std::uint8_t> bytes) {
    PdfStructureTrace trace;
    trace.bytes_len = bytes.size();
    trace.token_counts = count_structure_tokens(bytes);
    bool encrypted = false;
    auto flags = [&]() -> PdfResult<PdfStructureFlags> {
        const PdfDocument document = TRY(PdfDocument::parse(bytes));
        encrypted = pdf_is_encrypted(document);
        return read_pdf_structure_flags(document);
    }();
    if (encrypted || flags.is_err()) {
        trace.warnings.push_back(encrypted ? encrypted_warning() : parse_error_warning(flags.error()));
        return trace;
    }
    trace.ok = true;
    trace.flags = flags.value();
    return trace;
}

Result<PdfStructureTrace, IoError> trace_pdf_structure_file(const std::string& path) {
    const auto bytes = TRY(read_pdf_file(path));
    return trace_pdf_structure(bytes);
}

PdfTextPages pdf_text_pages(std::span<const std::uint8_t> bytes) {
    PdfTextPages text;
    auto document = PdfDocument::parse(bytes);
    if (document.is_err() || pdf_is_encrypted(document.value())) {
        text.refused = document.is_err() ? parse_error_warning(document.error()) : encrypted_warning();
        return text;
    }
    const PdfPageMap pages = pdf_collect_pages(document.value());
    const PdfReadLimits limits;
    PdfReadScope scope(limits);
    for (const auto& [number, id] : pages) {
        text.pages.push_back({number, pdf_extract_page_text(document.value(), number, &pages, &scope)});
    }
    return text;
}

PdfTextPages read_pdf_text_pages(const std::string& path) {
    const auto bytes = read_pdf_file(path);
    if (bytes.is_err()) return {parse_error_warning(PdfReadError::io(bytes.error())), {}};
    return pdf_text_pages(bytes.value());
}

PdfReadingOrderTrace pdf_reading_order_trace(const PdfTextPages& text) {
    PdfReadingOrderTrace trace;
    if (text.refused) {
        trace.warnings.push_back(*text.refused);
        return trace;
    }
    trace.ok = true;
    for (const auto& page : text.pages) {
        PdfReadingOrderPage record{page.page, {}};
        for (std::uint32_t index = 0; index < page.chunks.size(); ++index) {
            const auto& chunk = page.chunks[index];
            if (const auto* error = std::get_if<PdfReadError>(&chunk)) {
                trace.warnings.push_back({std::string(kReadingTraceChunkErrorCode), std::nullopt,
                                          "page " + std::to_string(page.page) + ": " + error->display()});
            } else if (const std::string_view trimmed = chunk_text(chunk); !trimmed.empty()) {
                record.blocks.push_back({index, std::string(trimmed)});
            }
        }
        trace.total_blocks += record.blocks.size();
        if (!record.blocks.empty()) ++trace.non_empty_pages;
        trace.pages.push_back(std::move(record));
    }
    return trace;
}

PdfPageTextExtract pdf_page_text_extract(const PdfTextPages& text) {
    PdfPageTextExtract extract;
    if (text.refused) {
        extract.warnings.push_back(*text.refused);
        return extract;
    }
    extract.ok = true;
    for (const auto& page : text.pages) {
        PdfPageText record{page.page, {}, static_cast<std::uint32_t>(page.chunks.size()), 0};
        for (const auto& chunk : page.chunks) {
            if (const auto* error = std::get_if<PdfReadError>(&chunk)) {
                extract.warnings.push_back({std::string(kPageTextChunkErrorCode), page.page, error->display()});
            } else if (const std::string_view trimmed = chunk_text(chunk); !trimmed.empty()) {
                if (!record.text.empty()) record.text += '\n';
                record.text += trimmed;
                ++record.non_empty_chunk_count;
            }
        }
        if (!record.text.empty()) {
            ++extract.non_empty_pages;
            extract.total_chars += record.text.size();
        }
        extract.pages.push_back(std::move(record));
    }
    return extract;
}

std::optional<PdfTaggedContentFacts> pdf_tagged_content_facts(std::span<const std::uint8_t> bytes) {
    auto facts = [&]() -> PdfResult<PdfTaggedContentFacts> {
        const PdfDocument document = TRY(PdfDocument::parse(bytes));
        return read_pdf_tagged_content_facts(document);
    }();
    if (facts.is_err()) return std::nullopt;
    return std::move(facts).value();
}

PdfUaSeedChecks pdf_ua_seed_checks(const PdfUaSeedInputs& inputs) {
    struct Row {
        std::string_view id;
        bool holds;
        std::string_view verdict_otherwise;
        bool critical;
        std::string_view message_holds;
        std::string_view message_otherwise;
        SeedEvidence evidence;
    };
    const PdfStructureFlags& flags = inputs.flags;
    const std::optional<PdfTaggedContentFacts>& tagged = inputs.tagged;
    // Without the facts, language and title stand as the catalog and Info show them, and the
    // content checks cannot pass.
    const bool lang = tagged ? tagged->lang : flags.lang;
    const bool title = tagged ? tagged->title : flags.title;
    const bool content_tagged =
        tagged && tagged->untagged_text_operators == 0 && tagged->untagged_paint_operators == 0;
    const bool figures_named = tagged && tagged->figures_without_alternative == 0;
    const bool captions_inside = tagged && tagged->captions_beside_tables == 0;
    constexpr std::string_view kUnread = "Page content or structure tree could not be read; not verified";
    const Row rows[] = {
        {"pdf.mark_info.present", flags.mark_info, "fail", true, "PDF MarkInfo token present",
         "PDF MarkInfo token not found", SeedEvidence::None},
        {"pdf.mark_info.marked_true", flags.marked_true, "fail", true, "PDF /Marked true present",
         "PDF /Marked true not found", SeedEvidence::None},
        {"pdf.structure_root.present", flags.struct_tree_root, "fail", true, "PDF StructTreeRoot present",
         "PDF StructTreeRoot not found", SeedEvidence::None},
        {"pdf.catalog.lang.present_seed", lang, "fail", true, "PDF /Lang present", "PDF /Lang not found",
         SeedEvidence::None},
        {"pdf.metadata.title.present_seed", title, "fail", true, "PDF title metadata token present",
         "PDF title metadata token not found", SeedEvidence::None},
        {"pdf.trace.reading_order.emitted", inputs.total_blocks > 0, "manual_needed", false,
         "Reading-order trace contains extractable text chunks",
         "Reading-order trace emitted but no text chunks extracted; manual verification required",
         SeedEvidence::ReadingOrder},
        {"pdf.trace.structure.emitted", flags.struct_tree_root, "manual_needed", false,
         "Structure trace indicates tagged structure",
         "Structure trace emitted but tagged structure not detected; manual verification required",
         SeedEvidence::Structure},
        {"pdf.content.tagged_or_artifact", content_tagged, "fail", true,
         "Every text and painting operator lies in tagged content or an artifact",
         tagged ? "Text or painting operators found outside tagged content and artifacts" : kUnread,
         SeedEvidence::TaggedContent},
        {"pdf.structure.figure_alt.present", figures_named, "fail", true,
         "Every Figure element has a text alternative (Alt or ActualText)",
         tagged ? "Figure elements without a text alternative (Alt or ActualText) found" : kUnread,
         SeedEvidence::Figures},
        {"pdf.structure.table_caption.inside_table", captions_inside, "fail", true,
         "Table captions are children of their Table elements",
         tagged ? "Caption elements stand beside their Table element instead of inside it" : kUnread,
         SeedEvidence::TableCaptions},
    };
    PdfUaSeedChecks result;
    for (const Row& row : rows) {
        const std::string_view verdict = row.holds ? "pass" : row.verdict_otherwise;
        result.checks.push_back({row.id, verdict, row.critical ? "error" : "warn", row.critical,
                                 row.holds ? row.message_holds : row.message_otherwise, row.evidence});
        if (!row.holds) {
            ++result.nonpass_count;
            if (row.critical) ++result.critical_fail_count;
        }
    }
    return result;
}

}  // namespace qm::pdfread
