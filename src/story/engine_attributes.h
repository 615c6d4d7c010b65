#pragma once
// The texts the dispatcher derives from an element for pagination and assistive technology:
// the named strings of string-set, the text of a data-qm-a11y-only element, and the reading of
// the engine's boolean attributes.

#include <optional>
#include <string>
#include <string_view>

#include "html/dom.h"
#include "layout/flowable_records.h"
#include "style/computed_style.h"

namespace qm::story {

// True for an empty value after trimming Unicode white space, or "1", "on", "yes" or "true" in
// any ASCII case.
[[nodiscard]] bool attribute_value_is_true(std::string_view value);

// Runs of Unicode white space become one space; none at either end.
[[nodiscard]] std::string collapse_unicode_white_space(std::string_view text);

// The string-set entries of the style as ("__qm_named_string:" name, value) pairs, in order:
// the literal, the named attribute's value (empty when absent) or the element's text content,
// white space collapsed.
[[nodiscard]] layout::MetadataPairs named_string_pairs(const html::NodeRef& element, const style::ComputedStyle& style);

// The text of an element whose data-qm-a11y-only attribute is true: its text (br as a line
// break, style and script skipped) in its white-space mode, trimmed, words joined by single
// spaces; nothing when the attribute is absent or false, or the text is empty.
[[nodiscard]] std::optional<std::string> screen_reader_only_text(const html::NodeRef& element,
                                                                 const style::ComputedStyle& style);

}  // namespace qm::story
