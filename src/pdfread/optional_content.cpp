#include "pdfread/optional_content.h"

#include <algorithm>
#include <string_view>

#include "pdfread/resolve.h"

namespace qm::pdfread {

namespace {

std::set<PdfObjectId> references_in(const PdfArray* array) {
    std::set<PdfObjectId> out;
    if (array == nullptr) return out;
    for (const PdfObject& element : *array) {
        if (const PdfObjectId* id = element.as_reference()) out.insert(*id);
    }
    return out;
}

}  // namespace

std::set<PdfObjectId> pdf_default_off_groups(const PdfObjectTable& objects, const PdfDictionary& properties) {
    const PdfDictionary* defaults = resolved_dictionary_entry(objects, properties, "D");
    if (defaults == nullptr) return {};
    // BaseState /OFF starts every group off; ON and OFF then name the exceptions.
    if (!dictionary_name_is(*defaults, "BaseState", "OFF")) return references_in(resolved_array_entry(objects, *defaults, "OFF"));
    std::set<PdfObjectId> off = references_in(resolved_array_entry(objects, properties, "OCGs"));
    for (const PdfObjectId& on : references_in(resolved_array_entry(objects, *defaults, "ON"))) off.erase(on);
    return off;
}

PdfHiddenContent::PdfHiddenContent(const PdfDocument& document) {
    const PdfObject* root = dictionary_get(document.trailer, "Root");
    const PdfObject* catalog = root ? resolve_or_null(document.objects, *root) : nullptr;
    const PdfDictionary* catalog_dict = catalog ? catalog->as_dictionary() : nullptr;
    const PdfDictionary* properties =
        catalog_dict ? resolved_dictionary_entry(document.objects, *catalog_dict, "OCProperties") : nullptr;
    if (properties == nullptr || resolved_dictionary_entry(document.objects, *properties, "D") == nullptr) return;
    document_ = &document;
    off_ = pdf_default_off_groups(document.objects, *properties);
}

bool PdfHiddenContent::group_off(const PdfObject& group) const {
    const PdfObjectId* id = group.as_reference();
    return id != nullptr && off_.contains(*id);
}

bool PdfHiddenContent::hides(const PdfObject& entry) const {
    if (document_ == nullptr) return false;
    const PdfObject* resolved = resolve_or_null(document_->objects, entry);
    const PdfDictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
    if (dict == nullptr) return false;
    if (!dictionary_name_is(*dict, "Type", "OCMD")) return group_off(entry);
    // A membership dictionary: its groups (one or an array) under its policy, AnyOn by default.
    const PdfObject* groups = dictionary_get(*dict, "OCGs");
    if (groups == nullptr) return false;
    const PdfObject* listed = resolve_or_null(document_->objects, *groups);
    std::vector<bool> off;
    if (listed && listed->as_array()) {
        for (const PdfObject& group : *listed->as_array()) off.push_back(group_off(group));
    } else {
        off.push_back(group_off(*groups));
    }
    if (off.empty()) return false;
    const auto any_off = std::ranges::any_of(off, [](bool v) { return v; });
    const auto all_off = std::ranges::all_of(off, [](bool v) { return v; });
    if (dictionary_name_is(*dict, "P", "AllOn")) return any_off;
    if (dictionary_name_is(*dict, "P", "AnyOff")) return !any_off;
    if (dictionary_name_is(*dict, "P", "AllOff")) return !all_off;
    return all_off;
}

bool PdfHiddenContent::hides_marked(const std::vector<PdfObject>& operands, const PdfDictionary* properties) const {
    if (document_ == nullptr || operands.size() < 2) return false;
    const PdfName* tag = operands[0].as_name();
    if (tag == nullptr || tag->bytes != "OC") return false;
    if (const PdfName* name = operands[1].as_name()) {
        const PdfObject* entry = properties ? dictionary_get(*properties, name->bytes) : nullptr;
        return entry != nullptr && hides(*entry);
    }
    return hides(operands[1]);
}

}  // namespace qm::pdfread
