#include "pdfread/finalize_blocks.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/numeric.h"
#include "pdfread/graph_edits.h"
#include "pdfread/page_text.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace qm::pdfread {

using namespace pdfread;

FinalizeError compose_error_from_read_error(const PdfReadError& error) {
    return finalize_error("pdf compose error: " + error.display());
}

FinalizeResult<PdfInspection> preflight_pdf_input(const std::string& path, std::string_view label) {
    auto inspection = pdf_inspect_file(path);
    if (inspection.is_err()) return make_err(finalize_error("pdf compose error: " + inspection.error().message));
    if (inspection.value().encrypted) return make_err(finalize_error(std::string(label) + " PDF is encrypted"));
    if (inspection.value().page_count == 0) {
        return make_err(finalize_error("pdf compose error: " + std::string(label) + " PDF has no pages"));
    }
    return std::move(inspection).value();
}

PdfResult<ImportedPdf> import_pdf_document(PdfDocument& target, PdfDocument&& source) {
    if (target.max_object_number == kMaxU32) return make_err(PdfReadError::parse("PDF object number space exhausted"));
    TRY(pdf_renumber_objects(source, target.max_object_number + 1));
    ImportedPdf imported;
    for (const auto& [number, id] : pdf_collect_pages(source)) imported.pages.push_back(id);
    if (const PdfObject* root = dictionary_get(source.trailer, "Root")) imported.catalog = *root;
    target.max_object_number = std::max(target.max_object_number, source.max_object_number);
    for (auto& [id, object] : source.objects) target.objects.insert_or_assign(id, std::move(object));
    return imported;
}

std::vector<PdfObject> page_display_box(const PdfObjectTable& objects, PdfObjectId page) {
    const std::array<float, 4> visible = pdf_page_visible_box(objects, page);
    for (const auto& found : {pdf_page_inherited_crop_box(objects, page), pdf_page_inherited_media_box(objects, page)}) {
        if (found.is_err() || pdf_box_numbers(objects, *found.value()) != visible) continue;
        if (const PdfObject* box = resolve_or_null(objects, *found.value()); box && box->as_array()) return *box->as_array();
    }
    std::vector<PdfObject> box;
    for (const float v : visible) {
        // Whole numbers as integers, as writers give them.
        const bool whole = v == std::trunc(v) && std::fabs(v) < 2147483648.0f;
        box.push_back(whole ? PdfObject(saturating_cast<std::int64_t>(v)) : PdfObject(v));
    }
    return box;
}

PdfObject page_resources_copy(const PdfObjectTable& objects, PdfObjectId page) {
    auto resources = pdf_page_inherited_resources(objects, page);
    if (resources.is_ok()) {
        const PdfObject& stored = *resources.value();
        if (stored.as_dictionary() != nullptr) return stored;
        if (const PdfObjectId* id = stored.as_reference()) {
            if (auto target = pdf_get_object(objects, *id); target.is_ok()) return *target.value();
        }
    }
    return PdfObject(PdfDictionary{});
}

PdfObject page_form_xobject(std::vector<PdfObject> box, PdfObject resources, std::vector<std::uint8_t> content) {
    PdfStream form;
    form.dict.insert_or_assign("Type", make_name("XObject"));
    form.dict.insert_or_assign("Subtype", make_name("Form"));
    form.dict.insert_or_assign("FormType", PdfObject(std::int64_t{1}));
    form.dict.insert_or_assign("BBox", PdfObject(std::move(box)));
    form.dict.insert_or_assign("Resources", std::move(resources));
    form.data = std::move(content);
    return PdfObject(std::move(form));
}

FinalizeResult<std::vector<std::uint8_t>> finalize_page_content(const PdfDocument& document, PdfObjectId page,
                                                                PdfReadScope& scope) {
    auto content = pdf_page_content(document, page, &scope);
    if (content.is_err()) return make_err(compose_error_from_read_error(content.error()));
    return std::move(content).value();
}

FinalizeResult<PdfDictionary*> page_dictionary(PdfDocument& document, PdfObjectId page) {
    const auto found = document.objects.find(page);
    if (found == document.objects.end()) return make_err(compose_error_from_read_error(PdfReadError::missing_object(page)));
    PdfDictionary* dict = found->second.as_dictionary();
    if (dict == nullptr) return make_err(compose_error_from_read_error(PdfReadError::unexpected_type(kExpectDictionary)));
    return dict;
}

std::string format_offset(float value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, written.ptr);
}

std::string placed_form_content(std::string_view name, float dx, float dy) {
    return "q 1 0 0 1 " + format_offset(dx) + " " + format_offset(dy) + " cm /" + std::string(name) + " Do Q\n";
}

FinalizeResult<Unit> finish_and_write_pdf(PdfDocument& document, const std::string& path) {
    pdf_prune_unreachable_objects(document);
    if (auto renumbered = pdf_renumber_objects(document, 1); renumbered.is_err()) {
        return make_err(compose_error_from_read_error(renumbered.error()));
    }
    pdf_compress_streams(document);
    if (auto written = document.write_to_path(path); written.is_err()) {
        return make_err(compose_error_from_read_error(written.error()));
    }
    return Unit{};
}

}  // namespace qm::pdfread
