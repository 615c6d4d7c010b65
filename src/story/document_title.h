#pragma once
// The document-level title and language that the accessibility checks read.

#include <optional>
#include <string>

#include "html/dom.h"

namespace qm::story {

struct DocumentTitleAndLang {
    // The text of the first "html > head > title", trimmed; may be empty.
    std::optional<std::string> title;
    // The first html element's lang attribute, trimmed; may be empty.
    std::optional<std::string> lang;
    friend bool operator==(const DocumentTitleAndLang&, const DocumentTitleAndLang&) = default;
};

[[nodiscard]] DocumentTitleAndLang document_title_and_lang(const html::NodeRef& document);

}  // namespace qm::story
