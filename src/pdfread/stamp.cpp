#include "pdfread/stamp.h"

#include <cmath>
#include <set>

#include "pdfread/content_tokens.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace qm::pdfread {

using namespace pdfread;

namespace {

std::string index_range_error(std::uint32_t item, std::string_view which, std::uint32_t index, std::uint32_t count) {
    return "page_map item " + std::to_string(item) + " " + std::string(which) + " index out of range: " +
           std::to_string(index) + " (allowed 0.." + std::to_string(count == 0 ? 0 : count - 1) + ")";
}

// A dictionary value as a copy: directly, or through one reference to a dictionary; else empty.
PdfDictionary dictionary_copy(const PdfObjectTable& objects, const PdfObject* value) {
    if (value == nullptr) return {};
    if (const PdfDictionary* dict = value->as_dictionary()) return *dict;
    if (const PdfObjectId* id = value->as_reference()) {
        if (auto target = pdf_get_object(objects, *id); target.is_ok()) {
            if (const PdfDictionary* dict = target.value()->as_dictionary()) return *dict;
        }
    }
    return {};
}

// Whether drawing after the content would inherit a transformation or clip it leaves behind: the
// content does not tokenize, ends inside q, or uses cm, W or W* outside every q … Q.
bool leaves_state_behind(std::span<const std::uint8_t> content) {
    PdfContentTokenizer tokenizer(content, nullptr, InlineImageData::Tokens);
    PdfContentOperation operation;
    std::uint32_t depth = 0;
    for (;;) {
        auto read = tokenizer.next(operation);
        if (read.is_err()) return true;
        if (!read.value()) break;
        if (operation.op == "q") {
            ++depth;
        } else if (operation.op == "Q") {
            depth = depth == 0 ? 0 : depth - 1;
        } else if (depth == 0 && (operation.op == "cm" || operation.op == "W" || operation.op == "W*")) {
            return true;
        }
    }
    return depth > 0;
}

// The page's own XObject dictionary, direct on the page. Resources it inherits or reaches through
// a reference are copied onto it first, so that what other pages share stays as it was; later
// stamps of the same page then add to that dictionary in place.
FinalizeResult<PdfDictionary*> own_xobject_dictionary(PdfDocument& document, PdfObjectId page) {
    PdfDictionary* dict = TRY(page_dictionary(document, page));
    auto resources = dict->find("Resources");
    if (resources == dict->end() || resources->second.as_dictionary() == nullptr) {
        auto inherited = pdf_page_inherited_resources(document.objects, page);
        PdfDictionary copy = dictionary_copy(document.objects, inherited.is_ok() ? inherited.value() : nullptr);
        resources = dict->insert_or_assign("Resources", PdfObject(std::move(copy))).first;
    }
    PdfDictionary& own = *resources->second.as_dictionary();
    auto xobjects = own.find("XObject");
    if (xobjects == own.end() || xobjects->second.as_dictionary() == nullptr) {
        PdfDictionary copy = dictionary_copy(document.objects, dictionary_get(own, "XObject"));
        xobjects = own.insert_or_assign("XObject", PdfObject(std::move(copy))).first;
    }
    return xobjects->second.as_dictionary();
}

PdfResult<std::uint32_t> add_content_stream(PdfDocument& document, std::string_view content) {
    return document.add_object(PdfObject(PdfStream{{}, {content.begin(), content.end()}}));
}

// Whether the page's content must be bracketed in q … Q before a stamp follows it. Content that
// cannot be read is bracketed too: the brackets are harmless where they are not needed.
bool needs_isolation(const PdfDocument& document, PdfObjectId page) {
    const auto found = document.objects.find(page);
    const PdfDictionary* dict = found == document.objects.end() ? nullptr : found->second.as_dictionary();
    const PdfObject* contents = dict ? dictionary_get(*dict, "Contents") : nullptr;
    if (contents == nullptr || contents->is_null()) return false;
    auto content = pdf_page_content(document, page);
    return content.is_err() || leaves_state_behind(content.value());
}

// Appends the stamp after the page's content. A page whose content leaves state behind is first
// bracketed in q … Q, so that its transformation or clip cannot move or cut the stamp. The contents
// array grows in place: a page stamped many times is not rebuilt for every stamp.
FinalizeResult<Unit> append_stamp(PdfDocument& document, PdfObjectId page, std::uint32_t stamp, bool isolate) {
    std::uint32_t open = 0;
    std::uint32_t close = 0;
    if (isolate) {
        open = TRY(or_compose_error(add_content_stream(document, "q\n")));
        close = TRY(or_compose_error(add_content_stream(document, "Q\n")));
    }
    PdfDictionary* dict = TRY(page_dictionary(document, page));
    const auto contents = dict->find("Contents");
    if (contents == dict->end() || contents->second.is_null()) {
        dict->insert_or_assign("Contents", make_reference(stamp));
        return Unit{};
    }
    if (contents->second.as_array() == nullptr) {
        PdfArray single;
        single.push_back(std::move(contents->second));
        contents->second = PdfObject(std::move(single));
    }
    PdfArray& parts = *contents->second.as_array();
    if (isolate) {
        parts.insert(parts.begin(), make_reference(open));
        parts.push_back(make_reference(close));
    }
    parts.push_back(make_reference(stamp));
    return Unit{};
}

}  // namespace

FinalizeResult<std::vector<PageMapItem>> default_page_map(std::uint32_t template_count, std::uint32_t overlay_count) {
    if (template_count != overlay_count) {
        return make_err(finalize_error("template/overlay page count mismatch without explicit page map (template=" +
                                              std::to_string(template_count) +
                                              ", overlay=" + std::to_string(overlay_count) + ")"));
    }
    std::vector<PageMapItem> items;
    items.reserve(template_count);
    for (std::uint32_t i = 0; i < template_count; ++i) items.push_back({i, i});
    return items;
}

FinalizeResult<std::uint32_t> stamp_pdf_overlay(const std::string& template_path, const std::string& overlay_path,
                                                const std::string& output_path,
                                                const std::optional<std::vector<PageMapItem>>& page_map, float dx,
                                                float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        return make_err(finalize_error("dx and dy must be finite numbers"));
    }
    const std::uint32_t template_count = TRY(preflight_pdf_input(template_path, "template")).page_count;
    const std::uint32_t overlay_count = TRY(preflight_pdf_input(overlay_path, "overlay")).page_count;
    PdfDocument document = TRY(or_compose_error(pdf_open_file(template_path)));
    // The output keeps the template's catalog: pages found without one (a file cut short before
    // its trailer) would be written into a file nothing can open.
    if (!pdf_page_tree_root(document)) return make_err(finalize_error("pdf compose error: template PDF has no document catalog"));
    PdfDocument overlay = TRY(or_compose_error(pdf_open_file(overlay_path)));
    const PdfPageMap template_pages = pdf_collect_pages(document);

    std::vector<PageMapItem> items;
    if (page_map) {
        for (std::uint32_t item = 0; item < page_map->size(); ++item) {
            const PageMapItem& entry = (*page_map)[item];
            if (entry.template_index >= template_count) {
                return make_err(finalize_error(index_range_error(item, "template", entry.template_index, template_count)));
            }
            if (entry.overlay_index >= overlay_count) {
                return make_err(finalize_error(index_range_error(item, "overlay", entry.overlay_index, overlay_count)));
            }
        }
        items = *page_map;
    } else {
        items = TRY(default_page_map(template_count, overlay_count));
    }

    const std::vector<PdfObjectId> overlay_pages =
        TRY(or_compose_error(import_pdf_document(document, std::move(overlay)))).pages;
    if (template_pages.size() != template_count || overlay_pages.size() != overlay_count) {
        // The inspection counts with the same page collection; a file changed between the two reads.
        return make_err(finalize_error("pdf compose error: input PDF changed while it was read"));
    }

    const PdfReadLimits limits;
    PdfReadScope scope(limits);
    std::set<PdfObjectId> checked_pages;
    for (std::uint32_t n = 1; n <= items.size(); ++n) {
        const PdfObjectId template_page = template_pages.at(items[n - 1].template_index + 1);
        const PdfObjectId overlay_page = overlay_pages[items[n - 1].overlay_index];
        std::vector<std::uint8_t> overlay_content = TRY(finalize_page_content(document, overlay_page, scope));
        PdfObject form = page_form_xobject(page_display_box(document.objects, overlay_page),
                                           page_resources_copy(document.objects, overlay_page), std::move(overlay_content));
        const std::uint32_t form_number = TRY(or_compose_error(document.add_object(std::move(form))));
        const std::string name = "QM_OVL_" + std::to_string(n);

        const bool isolate = checked_pages.insert(template_page).second && needs_isolation(document, template_page);
        TRY(own_xobject_dictionary(document, template_page))->insert_or_assign(name, make_reference(form_number));

        const std::uint32_t stamp = TRY(or_compose_error(add_content_stream(document, placed_form_content(name, dx, dy))));
        TRY(append_stamp(document, template_page, stamp, isolate));
    }
    TRY(finish_and_write_pdf(document, output_path));
    return static_cast<std::uint32_t>(items.size());
}

}  // namespace qm::pdfread
