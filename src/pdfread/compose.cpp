#include "pdfread/compose.h"

#include <cmath>

#include "base/keyword_text.h"
#include "pdfread/resolve.h"

namespace qm::pdfread {

using namespace pdfread;

namespace {

std::string last_index(std::uint32_t count) { return std::to_string(count == 0 ? 0 : count - 1); }

FinalizeResult<const PdfObject*> resolve_pdf_reference(const PdfObjectTable& objects, const PdfObject& value) {
    return or_compose_error(pdf_resolve_reference(objects, value));
}

// A Name equal to the text, or to "/" and the text; a value that does not resolve matches nothing.
bool pdf_name_matches(const PdfObjectTable& objects, const PdfObject& value, std::string_view text) {
    const PdfObject* resolved = resolve_or_null(objects, value);
    const PdfName* name = resolved ? resolved->as_name() : nullptr;
    if (name == nullptr) return false;
    const std::string_view bytes = name->bytes;
    return bytes == text || (bytes.starts_with('/') && bytes.substr(1) == text);
}

bool carried(const PdfObjectTable& objects, const PdfObject& subtype, AnnotationMode mode) {
    if (pdf_name_matches(objects, subtype, "Link")) return true;
    return mode == AnnotationMode::CarryWidgets && pdf_name_matches(objects, subtype, "Widget");
}

FinalizeResult<Unit> check_plan(const ComposePlanItem& item, std::uint32_t index,
                                const std::map<std::string, std::vector<PdfObjectId>, std::less<>>& templates,
                                std::uint32_t source_count) {
    const std::string at = "plan item " + std::to_string(index) + " ";
    const auto pages = templates.find(item.template_id);
    if (pages == templates.end()) {
        return make_err(finalize_error(at + "references unknown template_id: " + item.template_id));
    }
    const auto template_count = static_cast<std::uint32_t>(pages->second.size());
    if (item.template_page >= template_count) {
        return make_err(finalize_error(at + "template_page out of range: " + std::to_string(item.template_page) +
                                              " (allowed 0.." + last_index(template_count) + ")"));
    }
    if (item.overlay_page >= source_count) {
        return make_err(finalize_error(at + "overlay_page out of range: " + std::to_string(item.overlay_page) +
                                              " (allowed 0.." + last_index(source_count) + ")"));
    }
    return Unit{};
}

FinalizeResult<Unit> check_page_count(std::string_view id, const ComposeCatalogEntry& entry, std::uint32_t count) {
    if (entry.expected_page_count && *entry.expected_page_count != count) {
        return make_err(finalize_error("template page count mismatch for template_id=" + std::string(id) +
                                              ": expected " + std::to_string(*entry.expected_page_count) + " found " +
                                              std::to_string(count)));
    }
    return Unit{};
}

}  // namespace

std::string_view annotation_mode_name(AnnotationMode mode) {
    switch (mode) {
        case AnnotationMode::None: return "none";
        case AnnotationMode::CarryWidgets: return "carry_widgets";
        case AnnotationMode::LinkOnly: break;
    }
    return "link_only";
}

std::optional<AnnotationMode> parse_annotation_mode(std::string_view text) {
    const std::string word = ascii_lowercase(trim_white_space(text));
    if (word == "default" || word == "link_only" || word == "link-only") return AnnotationMode::LinkOnly;
    if (word == "off" || word == "none") return AnnotationMode::None;
    if (word == "widgets" || word == "carry_widgets" || word == "carry-widgets" || word == "link_and_widgets") {
        return AnnotationMode::CarryWidgets;
    }
    return std::nullopt;
}

FinalizeResult<std::optional<PdfArray>> carry_page_annotations(PdfDocument& document, const PdfDictionary& template_page,
                                                               std::uint32_t new_page, AnnotationMode mode) {
    if (mode == AnnotationMode::None || template_page.empty()) return std::optional<PdfArray>{};
    const PdfObject* annots = dictionary_get(template_page, "Annots");
    if (annots == nullptr) return std::optional<PdfArray>{};
    const PdfObject* resolved = TRY(resolve_pdf_reference(document.objects, *annots));
    const PdfArray* array = resolved->as_array();
    if (array == nullptr) return std::optional<PdfArray>{};
    const PdfArray elements = *array;
    PdfArray references;
    for (const PdfObject& element : elements) {
        const PdfObject* annotation = TRY(resolve_pdf_reference(document.objects, element));
        const PdfDictionary* dict = annotation->dictionary_or_stream_dictionary();
        if (dict == nullptr) continue;
        const PdfObject* subtype = dictionary_get(*dict, "Subtype");
        if (subtype == nullptr || !carried(document.objects, *subtype, mode)) continue;
        PdfDictionary copy = *dict;
        copy.insert_or_assign("P", make_reference(new_page));
        references.push_back(make_reference(TRY(or_compose_error(document.add_dictionary(std::move(copy))))));
    }
    if (references.empty()) return std::optional<PdfArray>{};
    return std::optional<PdfArray>{std::move(references)};
}

FinalizeResult<std::uint32_t> compose_template_pages(const ComposeCatalog& catalog, const std::string& source_path,
                                                     const std::string& output_path,
                                                     std::span<const ComposePlanItem> plan, AnnotationMode mode) {
    if (plan.empty()) return make_err(finalize_error("compose plan cannot be empty"));
    if (catalog.empty()) return make_err(finalize_error("template catalog cannot be empty"));
    for (std::uint32_t index = 0; index < plan.size(); ++index) {
        if (!std::isfinite(plan[index].dx) || !std::isfinite(plan[index].dy)) {
            return make_err(finalize_error("plan item " + std::to_string(index) +
                                                  " dx and dy must be finite numbers"));
        }
    }
    PdfDocument document = PdfDocument::empty("1.7");
    std::map<std::string, std::vector<PdfObjectId>, std::less<>> templates;
    for (const auto& [id, entry] : catalog) {
        const PdfInspection inspection = TRY(preflight_pdf_input(entry.path, "template"));
        TRY(check_page_count(id, entry, inspection.page_count));
        auto bytes = read_pdf_file(entry.path);
        if (bytes.is_err()) return make_err(compose_error_from_read_error(PdfReadError::io(bytes.error())));
        PdfDocument parsed = TRY(or_compose_error(PdfDocument::parse(bytes.value())));
        std::vector<PdfObjectId> pages = TRY(or_compose_error(import_pdf_document(document, std::move(parsed))));
        TRY(check_page_count(id, entry, static_cast<std::uint32_t>(pages.size())));
        templates.emplace(id, std::move(pages));
    }
    TRY(preflight_pdf_input(source_path, "overlay"));
    PdfDocument source = TRY(or_compose_error(pdf_open_file(source_path)));
    const std::vector<PdfObjectId> source_pages =
        TRY(or_compose_error(import_pdf_document(document, std::move(source))));
    for (std::uint32_t index = 0; index < plan.size(); ++index) {
        TRY(check_plan(plan[index], index, templates, static_cast<std::uint32_t>(source_pages.size())));
    }

    const std::uint32_t root = TRY(or_compose_error(document.reserve_object_number()));
    const PdfReadLimits limits;
    PdfReadScope scope(limits);
    PdfArray kids;
    for (std::uint32_t n = 1; n <= plan.size(); ++n) {
        const ComposePlanItem& item = plan[n - 1];
        const PdfObjectId template_page = templates.find(item.template_id)->second[item.template_page];
        const PdfObjectId source_page = source_pages[item.overlay_page];
        const PdfDictionary template_dict = *TRY(page_dictionary(document, template_page));
        std::vector<std::uint8_t> template_content = TRY(finalize_page_content(document, template_page, scope));
        std::vector<std::uint8_t> source_content = TRY(finalize_page_content(document, source_page, scope));
        std::vector<PdfObject> template_box = page_display_box(document.objects, template_page);
        std::vector<PdfObject> source_box = page_display_box(document.objects, source_page);
        PdfObject template_resources = page_resources_copy(document.objects, template_page);
        PdfObject source_resources = page_resources_copy(document.objects, source_page);

        const std::uint32_t template_form = TRY(or_compose_error(
            document.add_object(page_form_xobject(template_box, std::move(template_resources), std::move(template_content)))));
        const std::uint32_t source_form = TRY(or_compose_error(document.add_object(
            page_form_xobject(std::move(source_box), std::move(source_resources), std::move(source_content)))));
        const std::string template_name = "QM_TPL_" + std::to_string(n);
        const std::string source_name = "QM_OVL_" + std::to_string(n);
        const std::string content =
            placed_form_content(template_name, 0.0f, 0.0f) + placed_form_content(source_name, item.dx, item.dy);
        const std::uint32_t content_number = TRY(or_compose_error(
            document.add_object(PdfObject(PdfStream{{}, {content.begin(), content.end()}}))));
        const std::uint32_t page = TRY(or_compose_error(document.reserve_object_number()));

        PdfDictionary xobjects;
        xobjects.insert_or_assign(template_name, make_reference(template_form));
        xobjects.insert_or_assign(source_name, make_reference(source_form));
        PdfDictionary page_dict;
        page_dict.insert_or_assign("Type", make_name("Page"));
        page_dict.insert_or_assign("Parent", make_reference(root));
        page_dict.insert_or_assign("Contents", make_reference(content_number));
        page_dict.insert_or_assign("Resources", PdfObject(PdfDictionary{{"XObject", PdfObject(std::move(xobjects))}}));
        page_dict.insert_or_assign("MediaBox", PdfObject(std::move(template_box)));
        if (auto annots = TRY(carry_page_annotations(document, template_dict, page, mode))) {
            page_dict.insert_or_assign("Annots", PdfObject(std::move(*annots)));
        }
        document.set_object({page, 0}, PdfObject(std::move(page_dict)));
        kids.push_back(make_reference(page));
    }
    PdfDictionary pages;
    pages.insert_or_assign("Type", make_name("Pages"));
    pages.insert_or_assign("Kids", PdfObject(std::move(kids)));
    pages.insert_or_assign("Count", PdfObject(static_cast<std::int64_t>(plan.size())));
    document.set_object({root, 0}, PdfObject(std::move(pages)));
    PdfDictionary catalog_dict;
    catalog_dict.insert_or_assign("Type", make_name("Catalog"));
    catalog_dict.insert_or_assign("Pages", make_reference(root));
    const std::uint32_t catalog_number = TRY(or_compose_error(document.add_dictionary(std::move(catalog_dict))));
    document.trailer.insert_or_assign("Root", make_reference(catalog_number));
    TRY(finish_and_write_pdf(document, output_path));
    return static_cast<std::uint32_t>(plan.size());
}

}  // namespace qm::pdfread
