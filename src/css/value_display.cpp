#include "css/value_display.h"

#include <iterator>
#include <string>

#include "base/keyword_text.h"

namespace qm::css {
namespace {

struct DisplayForm {
    std::string_view text;
    std::uint8_t code;
};

constexpr DisplayForm kForms[] = {
    {"block", 0}, {"-moz-box", 0}, {"-webkit-box", 0}, {"block -moz-box", 0}, {"block -webkit-box", 0},
    {"ruby", 0}, {"block ruby", 0}, {"ruby block", 0}, {"ruby-base", 0}, {"ruby-text", 0},
    {"ruby-base-container", 0}, {"ruby-text-container", 0},
    {"flow-root", 1}, {"block flow-root", 1}, {"flow-root block", 1},
    {"inline", 2}, {"inline ruby", 2}, {"ruby inline", 2}, {"-moz-inline-box", 2}, {"inline -moz-box", 2},
    {"-webkit-inline-box", 2}, {"inline -webkit-box", 2},
    {"inline-block", 3},
    {"list-item", 4}, {"block list-item", 4}, {"list-item block", 4}, {"flow list-item", 4}, {"list-item flow", 4},
    {"inline list-item", 5}, {"list-item inline", 5},
    {"table", 6}, {"inline-table", 7}, {"table-row-group", 8}, {"table-header-group", 9},
    {"table-footer-group", 10}, {"table-row", 11}, {"table-cell", 12}, {"table-column-group", 13},
    {"table-column", 14}, {"table-caption", 15},
    {"flex", 16}, {"block flex", 16}, {"flex block", 16},
    {"inline-flex", 17}, {"inline flex", 17}, {"flex inline", 17},
    {"grid", 18}, {"block grid", 18}, {"grid block", 18},
    {"inline-grid", 19}, {"inline grid", 19}, {"grid inline", 19},
    {"none", 20}, {"contents", 21},
};

constexpr std::string_view kCanonical[] = {
    "block", "flow-root", "inline", "inline-block", "list-item", "inline list-item", "table", "inline-table",
    "table-row-group", "table-header-group", "table-footer-group", "table-row", "table-cell",
    "table-column-group", "table-column", "table-caption", "flex", "inline-flex", "grid", "inline-grid", "none",
    "contents"};

}  // namespace

std::uint8_t parse_display(std::string_view text) {
    std::string f = ascii_lowercase(trim_white_space(text));
    if (f.empty()) return 255;
    for (const auto& form : kForms)
        if (form.text.size() == f.size() && form.text == f) return form.code;
    return 255;
}

std::string_view display_keyword(std::uint8_t code) {
    return code < std::size(kCanonical) ? kCanonical[code] : std::string_view{};
}

}  // namespace qm::css
