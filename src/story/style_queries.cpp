#include "story/style_queries.h"

#include "text/computed_text_style.h"

namespace qm::story {

bool is_inline_level(DisplayKind display) {
    return display == DisplayKind::Inline || display == DisplayKind::InlineBlock || display == DisplayKind::InlineTable ||
           display == DisplayKind::InlineFlex || display == DisplayKind::InlineGrid;
}

bool is_flex_or_grid(DisplayKind display) {
    return display == DisplayKind::Flex || display == DisplayKind::InlineFlex || is_grid(display);
}

bool is_grid(DisplayKind display) { return display == DisplayKind::Grid || display == DisplayKind::InlineGrid; }

DisplayKind blockified_display(DisplayKind display) {
    switch (display) {
        case DisplayKind::InlineTable: return DisplayKind::Table;
        case DisplayKind::InlineFlex: return DisplayKind::Flex;
        case DisplayKind::InlineGrid: return DisplayKind::Grid;
        case DisplayKind::InlineListItem: return DisplayKind::ListItem;
        case DisplayKind::Inline:
        case DisplayKind::InlineBlock:
        case DisplayKind::TableRowGroup:
        case DisplayKind::TableHeaderGroup:
        case DisplayKind::TableFooterGroup:
        case DisplayKind::TableRow:
        case DisplayKind::TableCell:
        case DisplayKind::TableColumnGroup:
        case DisplayKind::TableColumn:
        case DisplayKind::TableCaption: return DisplayKind::Block;
        default: return display;
    }
}

bool is_list_item(DisplayKind display) {
    return display == DisplayKind::ListItem || display == DisplayKind::InlineListItem;
}

bool is_table(DisplayKind display) { return display == DisplayKind::Table || display == DisplayKind::InlineTable; }

bool is_table_part(DisplayKind display) {
    return display >= DisplayKind::TableRowGroup && display <= DisplayKind::TableCaption;
}

bool is_definite(const css::CssLength& length) {
    using Kind = css::CssLength::Kind;
    return !length.is(Kind::Auto) && !length.is(Kind::Inherit) && !length.is(Kind::Initial);
}

layout::BreakHints break_hints_of(const style::ComputedStyle& style) {
    layout::BreakHints hints;
    if (style.page.mode == 1) hints.page_name = style.page.name_hash;
    hints.orphans = style.orphans;
    hints.widows = style.widows;
    hints.break_inside = style.break_inside;
    hints.break_before = style.break_before;
    hints.break_after = style.break_after;
    return hints;
}

text::ParagraphStyle run_text_style(const style::ComputedStyle& style) {
    text::ParagraphStyle text_style = text::text_style_from_computed(style);
    if (style.overflow == style::Overflow::Visible) text_style.text_overflow = style::TextOverflow::Clip;
    return text_style;
}

text::ParagraphStyle inline_item_text_style(const style::ComputedStyle& style) {
    text::ParagraphStyle text_style = run_text_style(style);
    text_style.text_indent = css::CssLength::absolute(canvas::Pt{});
    text_style.text_indent_hanging = false;
    text_style.text_indent_each_line = false;
    return text_style;
}

}  // namespace qm::story
