#include "story/document_title.h"

#include "base/keyword_text.h"
#include "html/dom_query.h"

namespace qm::story {

DocumentTitleAndLang document_title_and_lang(const html::NodeRef& document) {
    DocumentTitleAndLang out;
    if (auto html = html::query_selector_first(document, "html"); html.is_ok())
        if (std::optional<std::string_view> lang = (*html)->attribute("lang"))
            out.lang = std::string(trim_white_space(*lang));
    if (auto title = html::query_selector_first(document, "html > head > title"); title.is_ok()) {
        std::string text;
        html::Node::text_content(*title, text);
        out.title = std::string(trim_white_space(text));
    }
    return out;
}

}  // namespace qm::story
