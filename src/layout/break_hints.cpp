#include "layout/break_hints.h"

#include <charconv>

namespace qm::layout {

std::string debug_text_page_name(std::optional<std::uint64_t> page_name) {
    if (!page_name) return "None";
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, *page_name).ptr;
    std::string text = "Some(";
    text.append(digits, end);
    text += ')';
    return text;
}

}  // namespace qm::layout
