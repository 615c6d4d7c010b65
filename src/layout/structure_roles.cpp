#include "layout/structure_roles.h"

#include <array>
#include <cstddef>
#include <string>

namespace qm::layout {

namespace {

// The standard structure types of ISO 32000-1 §14.8.4 (grouping, block-level, list, table,
// inline-level and illustration elements) and "Artifact".
constexpr std::array<std::string_view, 50> kStandardRoles = {
    "Document", "Part",    "Art",     "Sect",      "Div",     "BlockQuote", "Caption", "TOC",     "TOCI",
    "Index",    "NonStruct", "Private", "P",       "H",       "H1",         "H2",      "H3",      "H4",
    "H5",       "H6",      "L",       "LI",        "Lbl",     "LBody",      "Table",   "TR",      "TH",
    "TD",       "THead",   "TBody",   "TFoot",     "Span",    "Quote",      "Note",    "Reference", "BibEntry",
    "Code",     "Link",    "Annot",   "Ruby",      "RB",      "RT",         "RP",      "Warichu", "WT",
    "WP",       "Figure",  "Formula", "Form",    "Artifact",
};

}  // namespace

SharedString shared_role(std::string_view name) {
    // Every box and cell of every thread takes one.
    static const std::array<std::string, kStandardRoles.size()> kTexts = [] {
        std::array<std::string, kStandardRoles.size()> texts;
        for (std::size_t i = 0; i < kStandardRoles.size(); ++i) texts[i] = std::string(kStandardRoles[i]);
        return texts;
    }();
    for (std::size_t i = 0; i < kStandardRoles.size(); ++i) {
        if (kStandardRoles[i] == name) return SharedString::lasting(kTexts[i]);
    }
    return SharedString(std::string(name));
}

}  // namespace qm::layout
