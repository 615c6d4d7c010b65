#pragma once
// Which optional content the document's default configuration hides (ISO 32000-1 §8.11): the
// groups its D dictionary turns off (those of other intents than its own count as on), and the
// membership dictionaries whose visibility expression or policy those make false. Drawing and text extraction leave such content out, as viewers do on opening.

#include <optional>
#include <set>
#include <vector>

#include "pdfread/document.h"

namespace qm::pdfread {

// The groups an OCProperties dictionary's default configuration turns off.
[[nodiscard]] std::set<PdfObjectId> pdf_default_off_groups(const PdfObjectTable& objects, const PdfDictionary& properties);

class PdfHiddenContent {
public:
    PdfHiddenContent() = default;  // nothing hidden
    explicit PdfHiddenContent(const PdfDocument& document);

    // Whether content whose OC entry is this group or membership dictionary (or a reference to
    // one) is hidden.
    [[nodiscard]] bool hides(const PdfObject& entry) const;
    // Whether a BDC with these operands starts hidden content: tag /OC and a property list
    // inline or named in `properties`.
    [[nodiscard]] bool hides_marked(const std::vector<PdfObject>& operands, const PdfDictionary* properties) const;

private:
    [[nodiscard]] bool group_off(const PdfObject& group) const;
    // Nothing when the expression is malformed.
    [[nodiscard]] std::optional<bool> expression_visible(const PdfObject& expression, int& operands_left) const;

    const PdfDocument* document_ = nullptr;  // null when the document has no optional content
    std::set<PdfObjectId> off_;
};

}  // namespace qm::pdfread
