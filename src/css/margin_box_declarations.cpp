#include "css/margin_box_declarations.h"

#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "css/page_text_descriptors.h"
#include "css/value_color.h"
#include "css/value_font.h"
#include "css/value_length.h"
#include "css/value_list_style.h"
#include "css/value_split.h"

namespace qm::css {

namespace {

// An absolute length with negative values raised to zero.
std::optional<Pt> parse_non_negative_length(std::string_view text) {
    const auto length = parse_absolute_css_length(text);
    if (!length) return std::nullopt;
    return canvas::pt_max(*length, Pt{});
}

std::optional<RunningPick> parse_running_pick(std::string_view text) {
    const std::string word = ascii_lowercase(trim_white_space(text));
    if (word == "start") return RunningPick::Start;
    if (word == "first") return RunningPick::First;
    if (word == "last") return RunningPick::Last;
    if (word == "first-except") return RunningPick::FirstExcept;
    return std::nullopt;
}

// The arguments of string() and element(): identifiers and strings, commas skipped; one or
// two, none empty; the second is the pick.
std::optional<MarginContentItem> parse_running_reference(MarginContentItem::Kind kind, std::string_view arguments) {
    const auto tokens = tokenize_css_value(arguments);
    if (!tokens) return std::nullopt;
    std::vector<std::string> args;
    for (const ValueToken& token : *tokens) {
        if (token.kind == ValueTokenKind::Delim && token.text == ",") continue;
        const bool named = token.kind == ValueTokenKind::Ident || token.kind == ValueTokenKind::String;
        args.push_back(named ? token.text : std::string());
    }
    if (args.empty() || args.size() > 2) return std::nullopt;
    for (const auto& arg : args)
        if (arg.empty()) return std::nullopt;
    MarginContentItem item;
    item.kind = kind;
    item.text = std::move(args[0]);
    if (args.size() == 2) {
        const auto pick = parse_running_pick(args[1]);
        if (!pick) return std::nullopt;
        item.pick = *pick;
    }
    return item;
}

// counter(page) and counter(pages), with an optional counter style read as counter() reads it in
// element content: one that does not parse leaves decimal digits, later arguments are ignored.
std::optional<MarginContentItem> page_counter_item(std::string_view arguments) {
    const std::vector<std::string> parts = split_top_level_commas(arguments);
    if (parts.empty()) return std::nullopt;
    const std::string counter = ascii_lowercase(trim_white_space(parts[0]));
    MarginContentItem item;
    if (counter == "page") item.kind = MarginContentItem::Kind::PageNumber;
    else if (counter == "pages") item.kind = MarginContentItem::Kind::PageCount;
    else return std::nullopt;
    if (parts.size() > 1)
        if (auto style = parse_counter_style_argument(parts[1])) item.counter_style = std::move(*style);
    return item;
}

std::optional<MarginContentItem> content_item(const ValueToken& token) {
    using Kind = MarginContentItem::Kind;
    if (token.kind == ValueTokenKind::String) {
        MarginContentItem text;
        text.text = token.text;
        return text;
    }
    if (token.kind != ValueTokenKind::Function) return std::nullopt;
    const std::string name = ascii_lowercase(token.text);
    if (name == "counter") return page_counter_item(token.arguments);
    if (name == "string") return parse_running_reference(Kind::RunningString, token.arguments);
    if (name == "element") return parse_running_reference(Kind::RunningElement, token.arguments);
    return std::nullopt;
}

// Every token must give an item, or the whole content is absent.
std::optional<std::vector<MarginContentItem>> parse_margin_content(std::string_view value) {
    const std::string_view trimmed = trim_white_space(value);
    const std::string lowered = ascii_lowercase(trimmed);
    if (lowered == "none" || lowered == "normal") return std::vector<MarginContentItem>{};
    const auto tokens = tokenize_css_value(trimmed);
    if (!tokens) return std::nullopt;
    std::vector<MarginContentItem> items;
    items.reserve(tokens->size());
    for (const ValueToken& token : *tokens) {
        auto item = content_item(token);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

// 0 for none and hidden, 1 for the drawn styles.
std::optional<FootnoteRuleStyle> footnote_rule_style_word(std::string_view lowered) {
    if (lowered == "none" || lowered == "hidden") return FootnoteRuleStyle::None;
    static constexpr std::string_view kDrawn[] = {"solid", "dotted", "dashed", "double",
                                                  "groove", "ridge", "inset", "outset"};
    for (std::string_view drawn : kDrawn)
        if (lowered == drawn) return FootnoteRuleStyle::Drawn;
    return std::nullopt;
}

// Words in any order: a style word, an absolute length (the width) or a colour; other words are
// skipped. Words are split outside parentheses, so rgb(0, 0, 0) stays one colour.
void apply_footnote_border_top(FootnoteAreaStyle& style, std::string_view value) {
    std::optional<FootnoteRuleStyle> pending;
    for (const std::string& word : split_top_level_whitespace(value)) {
        const std::string lowered = ascii_lowercase(word);
        if (const auto rule = footnote_rule_style_word(lowered)) {
            pending = rule;
        } else if (const auto width = parse_non_negative_length(lowered)) {
            style.border_top_width = width;
        } else if (const auto color = parse_css_color(lowered)) {
            style.border_top_color = color;
        }
    }
    if (pending) style.border_top_style = *pending;
}

}  // namespace

void apply_margin_box_declaration(MarginBoxStyle& style, const Declaration& declaration) {
    const std::string name = ascii_lowercase(declaration.name);
    const std::string_view value = declaration.value;
    // A margin box keeps the first family of a list; the @page rule itself refuses a list.
    if (name == "font-family") {
        style.font_family = parse_first_listed_font_family(value);
        return;
    }
    if (apply_page_text_descriptor(name, value, style)) return;
    if (name == "width") {
        style.width = parse_absolute_css_length(value);
    } else if (name == "content") {
        style.content = parse_margin_content(value);
    }
}

void apply_footnote_area_declaration(FootnoteAreaStyle& style, const Declaration& declaration) {
    const std::string name = ascii_lowercase(declaration.name);
    const std::string_view value = declaration.value;
    if (name == "border-top-width") {
        style.border_top_width = parse_non_negative_length(value);
    } else if (name == "border-top-color") {
        style.border_top_color = parse_css_color(trim_white_space(value));
    } else if (name == "border-top-style") {
        style.border_top_style =
            footnote_rule_style_word(ascii_lowercase(trim_white_space(value))).value_or(FootnoteRuleStyle::Unset);
    } else if (name == "padding-top") {
        style.padding_top = parse_non_negative_length(value);
    } else if (name == "max-height") {
        style.max_height = parse_non_negative_length(value);
    } else if (name == "border-top") {
        apply_footnote_border_top(style, value);
    }
}

MarginBoxStyle merge_margin_box_style(const MarginBoxStyle& earlier, const MarginBoxStyle& later) {
    MarginBoxStyle out = earlier;
    take_if_set(out.color, later.color);
    take_if_set(out.background, later.background);
    take_if_set(out.width, later.width);
    take_if_set(out.font_size, later.font_size);
    if (later.line_height.is_set()) out.line_height = later.line_height;
    take_if_set(out.content, later.content);
    take_if_set(out.font_family, later.font_family);
    take_if_set(out.font_weight, later.font_weight);
    take_if_set(out.box, later.box);
    return out;
}

void merge_footnote_area_style(FootnoteAreaStyle& into, const FootnoteAreaStyle& later) {
    take_if_set(into.border_top_width, later.border_top_width);
    take_if_set(into.border_top_color, later.border_top_color);
    take_if_set(into.padding_top, later.padding_top);
    take_if_set(into.max_height, later.max_height);
    if (later.border_top_style != FootnoteRuleStyle::Unset) into.border_top_style = later.border_top_style;
}

}  // namespace qm::css
