#pragma once
// Small text helpers the SVG readers share.

#include <string_view>
#include <vector>

namespace qm::svg {

// Trimmed of Unicode white space, then of double quotes, then of apostrophes at both ends: how
// references (href, url()) and family names are unwrapped.
[[nodiscard]] std::string_view trim_space_and_quotes(std::string_view text);

// The words between runs of ASCII white space (tab, line feed, form feed, carriage return,
// space).
[[nodiscard]] std::vector<std::string_view> split_ascii_words(std::string_view text);

}  // namespace qm::svg
