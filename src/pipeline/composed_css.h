#pragma once
// The CSS a render actually uses (the engine's extra stylesheet, the registered bundle's
// stylesheets, ahead of the document CSS) and the HTML document wrapper that the artifact
// writers put around a fragment.

#include <optional>
#include <string>
#include <string_view>

namespace qm::pipeline {

inline constexpr std::string_view kDefaultDocumentLang = "en";
inline constexpr std::string_view kDefaultDocumentTitle = "quillmark document";

// The document CSS alone when the extra stylesheet is empty; the extra stylesheet alone when
// the document CSS is blank; otherwise the extra stylesheet, two line feeds and the document
// CSS. Nothing is trimmed, so the document CSS follows the extra stylesheet and wins ties.
[[nodiscard]] std::string compose_document_css(std::string_view extra_stylesheet, std::string_view css);

// A complete HTML document around the fragment, with the document language ("en" when none) and
// title ("quillmark document" when none) escaped. The fragment is copied unchanged.
[[nodiscard]] std::string wrap_html_fragment(const std::optional<std::string>& document_lang,
                                             const std::optional<std::string>& document_title,
                                             std::string_view fragment);

// The text with `"`, `&`, `'`, `<` and `>` written as character references.
[[nodiscard]] std::string escape_html_text(std::string_view text);

}  // namespace qm::pipeline
