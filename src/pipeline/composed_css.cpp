#include "pipeline/composed_css.h"

#include "base/keyword_text.h"

namespace qm::pipeline {
namespace {

constexpr std::string_view kBeforeLang = "<!doctype html><html lang=\"";
constexpr std::string_view kBeforeTitle =
    "\"><head><meta charset=\"utf-8\" /><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" "
    "/><title>";
constexpr std::string_view kBeforeBody = "</title></head><body>";
constexpr std::string_view kAfterBody = "</body></html>";
constexpr std::size_t kWrapperReserve = 160;

}  // namespace

std::string compose_document_css(std::string_view extra_stylesheet, std::string_view css) {
    if (extra_stylesheet.empty()) return std::string(css);
    if (trim_white_space(css).empty()) return std::string(extra_stylesheet);
    std::string out;
    out.reserve(extra_stylesheet.size() + css.size() + 2);
    out += extra_stylesheet;
    out += "\n\n";
    out += css;
    return out;
}

std::string wrap_html_fragment(const std::optional<std::string>& document_lang,
                               const std::optional<std::string>& document_title, std::string_view fragment) {
    const std::string_view lang = document_lang ? std::string_view(*document_lang) : kDefaultDocumentLang;
    const std::string_view title = document_title ? std::string_view(*document_title) : kDefaultDocumentTitle;
    std::string out;
    out.reserve(fragment.size() + lang.size() + title.size() + kWrapperReserve);
    out += kBeforeLang;
    out += escape_html_text(lang);
    out += kBeforeTitle;
    out += escape_html_text(title);
    out += kBeforeBody;
    out += fragment;
    out += kAfterBody;
    return out;
}

std::string escape_html_text(std::string_view text) {
    // The five characters are ASCII, so a byte walk escapes exactly what a walk by scalar values
    // would and copies every other sequence unchanged.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&#39;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c); break;
        }
    }
    return out;
}

}  // namespace qm::pipeline
