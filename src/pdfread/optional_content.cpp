#include "pdfread/optional_content.h"

#include <algorithm>
#include <optional>
#include <string>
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

// The intents a name or an array of names holds; View when there is none.
std::set<std::string, std::less<>> intents(const PdfObjectTable& objects, const PdfDictionary& dict) {
    const PdfObject* entry = dictionary_get(dict, "Intent");
    const PdfObject* value = entry ? resolve_or_null(objects, *entry) : nullptr;
    std::set<std::string, std::less<>> out;
    if (const PdfName* name = value ? value->as_name() : nullptr) out.insert(name->bytes);
    if (const PdfArray* array = value ? value->as_array() : nullptr) {
        for (const PdfObject& element : *array) {
            const PdfObject* resolved = resolve_or_null(objects, element);
            if (const PdfName* name = resolved ? resolved->as_name() : nullptr) out.insert(name->bytes);
        }
    }
    if (out.empty()) out.insert("View");
    return out;
}

// Whether a group counts in a configuration of these intents: one of its intents is among them,
// or they hold All. A group that does not count leaves its content visible.
bool group_counts(const PdfObjectTable& objects, const PdfObjectId& group, const std::set<std::string, std::less<>>& config) {
    if (config.contains("All")) return true;
    const auto found = objects.find(group);
    const PdfDictionary* dict = found != objects.end() ? found->second.as_dictionary() : nullptr;
    if (dict == nullptr) return true;
    return std::ranges::any_of(intents(objects, *dict), [&](const std::string& intent) { return config.contains(intent); });
}

// A visibility expression of more operands than this, counted through every nesting (a cycle of
// references or arrays shared many times over), is taken as malformed.
constexpr int kMaxExpressionOperands = 256;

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
    const PdfDictionary* defaults =
        properties ? resolved_dictionary_entry(document.objects, *properties, "D") : nullptr;
    if (defaults == nullptr) return;
    document_ = &document;
    off_ = pdf_default_off_groups(document.objects, *properties);
    const auto config = intents(document.objects, *defaults);
    std::erase_if(off_, [&](const PdfObjectId& group) { return !group_counts(document.objects, group, config); });
}

bool PdfHiddenContent::group_off(const PdfObject& group) const {
    const PdfObjectId* id = group.as_reference();
    return id != nullptr && off_.contains(*id);
}

std::optional<bool> PdfHiddenContent::expression_visible(const PdfObject& expression, int& operands_left) const {
    if (--operands_left < 0) return std::nullopt;
    const PdfObject* resolved = resolve_or_null(document_->objects, expression);
    if (resolved != nullptr && resolved->as_dictionary() != nullptr) return !group_off(expression);
    const PdfArray* array = resolved ? resolved->as_array() : nullptr;
    const PdfName* op = array && !array->empty() ? (*array)[0].as_name() : nullptr;
    if (op == nullptr || array->size() < 2) return std::nullopt;
    std::vector<bool> operands;
    for (std::size_t i = 1; i < array->size(); ++i) {
        const auto visible = expression_visible((*array)[i], operands_left);
        if (!visible) return std::nullopt;
        operands.push_back(*visible);
    }
    const auto is_true = [](bool v) { return v; };
    if (op->bytes == "And") return std::ranges::all_of(operands, is_true);
    if (op->bytes == "Or") return std::ranges::any_of(operands, is_true);
    if (op->bytes == "Not" && operands.size() == 1) return !operands[0];
    return std::nullopt;
}

bool PdfHiddenContent::hides(const PdfObject& entry) const {
    if (document_ == nullptr) return false;
    const PdfObject* resolved = resolve_or_null(document_->objects, entry);
    const PdfDictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
    if (dict == nullptr) return false;
    if (!dictionary_name_is(*dict, "Type", "OCMD")) return group_off(entry);
    // A visibility expression, when it is well formed, decides over the groups and policy.
    if (const PdfObject* expression = dictionary_get(*dict, "VE")) {
        int operands_left = kMaxExpressionOperands;
        if (const auto visible = expression_visible(*expression, operands_left)) return !*visible;
    }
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
