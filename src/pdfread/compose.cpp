#include "pdfread/compose.h"

#include <cmath>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "base/keyword_text.h"
#include "pdfread/optional_content.h"
#include "pdfread/page_tree.h"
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

// The optional content of the files drawn on the output pages: all their groups, and a default
// configuration that turns off what each file's own turned off. Without it every group would
// show, a template's hidden layers among them.
class MergedOptionalContent {
public:
    void add(const PdfObjectTable& objects, const PdfObject& catalog) {
        const PdfObject* resolved = resolve_or_null(objects, catalog);
        const PdfDictionary* catalog_dict = resolved ? resolved->as_dictionary() : nullptr;
        const PdfDictionary* properties =
            catalog_dict ? resolved_dictionary_entry(objects, *catalog_dict, "OCProperties") : nullptr;
        if (properties == nullptr) return;
        if (const PdfArray* groups = resolved_array_entry(objects, *properties, "OCGs")) {
            for (const PdfObject& group : *groups) {
                const PdfObjectId* id = group.as_reference();
                if (id != nullptr && listed_.insert(*id).second) groups_.push_back(group);
            }
        }
        off_.merge(pdf_default_off_groups(objects, *properties));
    }

    // The catalog's OCProperties; nothing when no file had optional content.
    [[nodiscard]] std::optional<PdfDictionary> properties() const {
        if (groups_.empty()) return std::nullopt;
        PdfArray off;
        for (const PdfObjectId& id : off_) off.push_back(PdfObject(id));
        PdfDictionary defaults;
        defaults.insert_or_assign("Order", PdfObject(groups_));
        defaults.insert_or_assign("OFF", PdfObject(std::move(off)));
        PdfDictionary out;
        out.insert_or_assign("OCGs", PdfObject(groups_));
        out.insert_or_assign("D", PdfObject(std::move(defaults)));
        return out;
    }

private:
    PdfArray groups_;
    std::set<PdfObjectId> listed_;
    std::set<PdfObjectId> off_;
};

// The named destinations of a template (ISO 32000-1 §12.3.2.3): the catalog's Dests dictionary
// by name, and the Dests name tree of its Names dictionary by string, read once.
class NamedDestinations {
public:
    NamedDestinations(const PdfObjectTable& objects, const PdfObject& catalog) {
        const PdfObject* resolved = resolve_or_null(objects, catalog);
        catalog_ = resolved ? resolved->as_dictionary() : nullptr;
    }

    [[nodiscard]] const PdfObject* find(const PdfObjectTable& objects, const PdfObject& key) {
        if (catalog_ == nullptr) return nullptr;
        if (const PdfName* name = key.as_name()) {
            const PdfDictionary* dests = resolved_dictionary_entry(objects, *catalog_, "Dests");
            const PdfObject* entry = dests ? dictionary_get(*dests, name->bytes) : nullptr;
            return entry ? resolve_or_null(objects, *entry) : nullptr;
        }
        const PdfString* string = key.as_string();
        if (string == nullptr) return nullptr;
        if (!by_string_) by_string_ = read_tree(objects);
        const auto found = by_string_->find(string->bytes);
        return found == by_string_->end() ? nullptr : resolve_or_null(objects, *found->second);
    }

private:
    // Every leaf of the tree; a node met twice (a cycle) is read once.
    std::map<std::string, const PdfObject*, std::less<>> read_tree(const PdfObjectTable& objects) const {
        std::map<std::string, const PdfObject*, std::less<>> out;
        const PdfDictionary* names = resolved_dictionary_entry(objects, *catalog_, "Names");
        const PdfDictionary* root = names ? resolved_dictionary_entry(objects, *names, "Dests") : nullptr;
        std::vector<const PdfDictionary*> pending;
        if (root != nullptr) pending.push_back(root);
        std::set<PdfObjectId> seen;
        while (!pending.empty()) {
            const PdfDictionary* node = pending.back();
            pending.pop_back();
            if (const PdfArray* leaves = resolved_array_entry(objects, *node, "Names")) {
                for (std::size_t i = 0; i + 1 < leaves->size(); i += 2) {
                    const PdfObject* key = resolve_or_null(objects, (*leaves)[i]);
                    const PdfString* text = key ? key->as_string() : nullptr;
                    if (text != nullptr) out.try_emplace(text->bytes, &(*leaves)[i + 1]);
                }
            }
            const PdfArray* kids = resolved_array_entry(objects, *node, "Kids");
            for (const PdfObject& kid : kids ? *kids : PdfArray{}) {
                const PdfObjectId* id = kid.as_reference();
                if (id != nullptr && !seen.insert(*id).second) continue;
                const PdfObject* resolved = resolve_or_null(objects, kid);
                if (const PdfDictionary* dict = resolved ? resolved->as_dictionary() : nullptr) pending.push_back(dict);
            }
        }
        return out;
    }

    const PdfDictionary* catalog_ = nullptr;
    std::optional<std::map<std::string, const PdfObject*, std::less<>>> by_string_;
};

// The explicit destination an entry of a link stands for: an array, or a name or string the
// template defines, whose value is the array or a dictionary holding it under D.
std::optional<PdfArray> explicit_destination(const PdfObjectTable& objects, const PdfObject& entry,
                                             NamedDestinations& named) {
    const PdfObject* value = resolve_or_null(objects, entry);
    if (value != nullptr && (value->as_name() || value->as_string())) value = named.find(objects, *value);
    if (const PdfDictionary* dict = value ? value->as_dictionary() : nullptr) value = resolved_entry(objects, *dict, "D");
    const PdfArray* array = value ? value->as_array() : nullptr;
    if (array == nullptr) return std::nullopt;
    return *array;
}

// A carried link that goes to a place in its template goes to the first output page drawing that
// template page instead; the output page's space is the template page's, so the position on it
// holds. Nothing when the output has no such place (a page no output page draws, a name the
// template does not define): the link would lead nowhere, and would keep the template's whole
// page tree in the file. Other links are carried as they are.
std::optional<PdfDictionary> retarget_link(const PdfObjectTable& objects, PdfDictionary link, NamedDestinations& named,
                                           const std::map<PdfObjectId, std::uint32_t>& output_pages) {
    if (!pdf_name_matches(objects, *dictionary_get(link, "Subtype"), "Link")) return link;
    const PdfObject* action_entry = dictionary_get(link, "A");
    const PdfObject* action_value = action_entry ? resolve_or_null(objects, *action_entry) : nullptr;
    const PdfDictionary* action = action_value ? action_value->as_dictionary() : nullptr;
    const bool go_to = action != nullptr && dictionary_name_is(*action, "S", "GoTo");
    const PdfObject* destination = go_to ? dictionary_get(*action, "D") : dictionary_get(link, "Dest");
    if (destination == nullptr) return link;
    std::optional<PdfArray> place = explicit_destination(objects, *destination, named);
    const PdfObjectId* page = place && !place->empty() ? place->front().as_reference() : nullptr;
    const auto output = page ? output_pages.find(*page) : output_pages.end();
    if (output == output_pages.end()) return std::nullopt;
    place->front() = make_reference(output->second);
    if (go_to) {
        PdfDictionary moved = *action;
        moved.insert_or_assign("D", PdfObject(std::move(*place)));
        link.insert_or_assign("A", PdfObject(std::move(moved)));
    } else {
        link.insert_or_assign("Dest", PdfObject(std::move(*place)));
    }
    return link;
}

// An output page that carries annotations of a page of this template.
struct CarriedAnnotations {
    std::uint32_t page;
    std::string_view template_id;
};

// Every carried link retargeted once all output pages are known: a link may lead to a page
// drawn later.
void retarget_links(PdfDocument& document, std::span<const CarriedAnnotations> pages,
                    const std::map<PdfObjectId, std::uint32_t>& output_pages,
                    const std::map<std::string, PdfObject, std::less<>>& template_catalogs) {
    std::map<std::string_view, NamedDestinations> named;
    for (const CarriedAnnotations& carried : pages) {
        auto names = named.try_emplace(carried.template_id, document.objects,
                                       template_catalogs.find(carried.template_id)->second).first;
        PdfDictionary& page = *document.objects.at({carried.page, 0}).as_dictionary();
        PdfArray kept;
        for (const PdfObject& reference : *dictionary_get(page, "Annots")->as_array()) {
            const PdfObjectId id = *reference.as_reference();
            auto link = retarget_link(document.objects, *document.objects.at(id).as_dictionary(), names->second,
                                      output_pages);
            if (!link) continue;
            document.set_object(id, PdfObject(std::move(*link)));
            kept.push_back(reference);
        }
        if (kept.empty()) {
            page.erase("Annots");
        } else {
            page.insert_or_assign("Annots", PdfObject(std::move(kept)));
        }
    }
}

// The template page's UserUnit, when it is a positive number other than 1: the output page keeps
// the template page's size, and the overlay scales with it as it does on a stamped page.
std::optional<PdfObject> page_user_unit(const PdfObjectTable& objects, const PdfDictionary& template_page) {
    const PdfObject* unit = resolved_entry(objects, template_page, "UserUnit");
    if (unit == nullptr) return std::nullopt;
    const std::int64_t* integer = unit->as_integer();
    const float* real = unit->as_real();
    const double value = integer ? static_cast<double>(*integer) : real ? *real : 0.0;
    if (!std::isfinite(value) || value <= 0 || value == 1) return std::nullopt;
    return *unit;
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
    std::map<std::string, PdfObject, std::less<>> template_catalogs;
    for (const auto& [id, entry] : catalog) {
        const PdfInspection inspection = TRY(preflight_pdf_input(entry.path, "template"));
        TRY(check_page_count(id, entry, inspection.page_count));
        auto bytes = read_pdf_file(entry.path);
        if (bytes.is_err()) return make_err(compose_error_from_read_error(PdfReadError::io(bytes.error())));
        PdfDocument parsed = TRY(or_compose_error(PdfDocument::parse(bytes.value())));
        ImportedPdf imported = TRY(or_compose_error(import_pdf_document(document, std::move(parsed))));
        TRY(check_page_count(id, entry, static_cast<std::uint32_t>(imported.pages.size())));
        templates.emplace(id, std::move(imported.pages));
        template_catalogs.emplace(id, std::move(imported.catalog));
    }
    TRY(preflight_pdf_input(source_path, "overlay"));
    PdfDocument source = TRY(or_compose_error(pdf_open_file(source_path)));
    const ImportedPdf imported_source = TRY(or_compose_error(import_pdf_document(document, std::move(source))));
    const std::vector<PdfObjectId>& source_pages = imported_source.pages;
    MergedOptionalContent optional_content;
    optional_content.add(document.objects, imported_source.catalog);
    std::set<std::string_view> drawn_templates;
    for (std::uint32_t index = 0; index < plan.size(); ++index) {
        TRY(check_plan(plan[index], index, templates, static_cast<std::uint32_t>(source_pages.size())));
    }

    const std::uint32_t root = TRY(or_compose_error(document.reserve_object_number()));
    const PdfReadLimits limits;
    PdfReadScope scope(limits);
    PdfArray kids;
    std::map<PdfObjectId, std::uint32_t> output_pages;  // each template page's first output page
    std::vector<CarriedAnnotations> carried;
    for (std::uint32_t n = 1; n <= plan.size(); ++n) {
        const ComposePlanItem& item = plan[n - 1];
        const PdfObjectId template_page = templates.find(item.template_id)->second[item.template_page];
        const PdfObjectId source_page = source_pages[item.overlay_page];
        const PdfDictionary template_dict = *TRY(page_dictionary(document, template_page));
        // Each template's optional content is read once, however many pages it gives.
        if (drawn_templates.insert(item.template_id).second) {
            optional_content.add(document.objects, template_catalogs.find(item.template_id)->second);
        }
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
        // The template's turn as readers take it, an inherited one included; an invalid one is none.
        if (const int turns = pdf_page_quarter_turns(document.objects, template_page))
            page_dict.insert_or_assign("Rotate", PdfObject(static_cast<std::int64_t>(turns) * 90));
        if (auto unit = page_user_unit(document.objects, template_dict)) page_dict.insert_or_assign("UserUnit", std::move(*unit));
        if (auto annots = TRY(carry_page_annotations(document, template_dict, page, mode))) {
            page_dict.insert_or_assign("Annots", PdfObject(std::move(*annots)));
            carried.push_back({page, item.template_id});
        }
        output_pages.try_emplace(template_page, page);
        document.set_object({page, 0}, PdfObject(std::move(page_dict)));
        kids.push_back(make_reference(page));
    }
    retarget_links(document, carried, output_pages, template_catalogs);
    PdfDictionary pages;
    pages.insert_or_assign("Type", make_name("Pages"));
    pages.insert_or_assign("Kids", PdfObject(std::move(kids)));
    pages.insert_or_assign("Count", PdfObject(static_cast<std::int64_t>(plan.size())));
    document.set_object({root, 0}, PdfObject(std::move(pages)));
    PdfDictionary catalog_dict;
    catalog_dict.insert_or_assign("Type", make_name("Catalog"));
    catalog_dict.insert_or_assign("Pages", make_reference(root));
    if (auto properties = optional_content.properties()) catalog_dict.insert_or_assign("OCProperties", PdfObject(std::move(*properties)));
    const std::uint32_t catalog_number = TRY(or_compose_error(document.add_dictionary(std::move(catalog_dict))));
    document.trailer.insert_or_assign("Root", make_reference(catalog_number));
    TRY(finish_and_write_pdf(document, output_path));
    return static_cast<std::uint32_t>(plan.size());
}

}  // namespace qm::pdfread
