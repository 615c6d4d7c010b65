#pragma once
// The HTML tokenizer's entry point and the lexical helpers it shares with the tree builder.

#include <cstddef>
#include <optional>
#include <string_view>

#include "html/dom.h"

namespace qm::html {

// Parses a whole HTML document. Never fails: every input gives Document > html > head, body.
NodeRef parse_html_document(std::string_view html);
// The same with elements no deeper than `max_open_elements` (fewer than the usual cap): deeper
// content lands in the element at that depth.
NodeRef parse_html_document(std::string_view html, std::size_t max_open_elements);

// Tag-name characters: ASCII letters and digits, '-', '.', ':' and '_'.
bool is_tag_name_char(char c) noexcept;
// Tab, line feed, form feed, carriage return, space.
bool is_html_whitespace(char c) noexcept;
// True when the UTF-8 text holds only Unicode white space (the White_Space property); bytes
// that are not well-formed UTF-8 are not white space.
bool is_unicode_whitespace_only(std::string_view text) noexcept;
// The offset of the end tag "</name" (any ASCII case) that ends raw text: followed by white
// space, '>' or the end of the text. Nothing when there is none.
std::optional<std::size_t> find_raw_text_end(std::string_view rest, std::string_view name) noexcept;

}  // namespace qm::html
