#pragma once
// The two filters every text taken from the DOM passes before it becomes a run: the element's
// white-space mode and its text-transform. A builder that turns a whole element into one run
// gathers the text, processes white space with trimming on, then transforms it; text nodes of
// an inline run and generated texts are processed with trimming off, since their edge spaces
// collapse against the neighbouring runs.

#include <string>
#include <string_view>

#include "style/computed_style.h"
#include "style/computed_types.h"
#include "text/text_transform.h"

namespace qm::story {

using style::TextTransform;
using style::WhiteSpace;

// Preserving modes (pre, pre-wrap, break-spaces) only turn CR LF, CR and U+2028 into LF.
// preserve-spaces does the same and then makes each tab and LF one space. The collapsing modes
// (normal, nowrap, pre-line) fold each run of white space into one space, keep a line break
// for U+2028 (and, in pre-line, for LF) and, when `trim` is set, drop spaces, tabs and LFs at
// both ends.
[[nodiscard]] std::string process_white_space(std::string_view text, WhiteSpace mode, bool trim);

// The computed text-transform as line layout codes it (the same numbers).
[[nodiscard]] text::TextTransformCode transform_code(TextTransform transform);

// text::transform_text with the style's computed code, in the case rules of its language.
[[nodiscard]] std::string apply_text_transform(std::string_view text, const style::ComputedStyle& style);

// Whether the mode keeps spaces as written (pre, pre-wrap, break-spaces, preserve-spaces).
[[nodiscard]] bool white_space_keeps_spaces(WhiteSpace mode);

}  // namespace qm::story
