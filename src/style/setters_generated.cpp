#include "style/setters_generated.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "css/declarations.h"
#include "css/image_set.h"
#include "css/value_calc.h"
#include "css/value_image.h"
#include "css/value_keywords.h"
#include "css/value_list_style.h"
#include "css/value_split.h"
#include "css/value_text.h"

namespace qm::style {
namespace {

using css::ValueToken;
using css::ValueTokenKind;
using Item = ContentItem;

bool is_function(const ValueToken& t, std::string_view name) {
    return t.kind == ValueTokenKind::Function && ascii_equal_ignore_case(t.text, name);
}

bool is_ident(const ValueToken& t, std::string_view keyword) {
    return t.kind == ValueTokenKind::Ident && ascii_equal_ignore_case(t.text, keyword);
}

// Exactly one quoted string or identifier, escapes resolved.
std::optional<std::string> single_string_or_ident(std::string_view text) {
    auto items = css::css_unescape_string_list(trim_white_space(text), true);
    if (!items || items->size() != 1) return std::nullopt;
    return std::move(items->front());
}

std::optional<Item::Kind> quote_kind(std::string_view ident) {
    const std::int32_t code = css::parse_content_quote_keyword(ascii_lowercase(ident));
    if (code < 0) return std::nullopt;
    return static_cast<Item::Kind>(code);
}

// The attr() reference of target-text() and target-counter(): the lower-cased attribute name.
std::optional<std::string> target_reference(std::string_view part) {
    auto tokens = css::tokenize_css_value(part);
    if (!tokens || tokens->size() != 1 || !is_function((*tokens)[0], "attr")) return std::nullopt;
    return css::parse_attr_argument((*tokens)[0].arguments);
}

// A counter style argument: absent when empty or not a list style (the item is still taken).
std::optional<ListStyleType> optional_counter_style(const std::vector<std::string>& parts, std::size_t index) {
    if (index >= parts.size()) return std::nullopt;
    return css::parse_counter_style_argument(parts[index]);
}

std::optional<Item> content_function(const ValueToken& t) {
    const std::string name = ascii_lowercase(t.text);
    Item item;
    if (name == "url") {
        auto url = css::parse_url_argument(t.arguments);
        if (!url) return std::nullopt;
        item.kind = Item::Kind::Url;
        item.text = std::move(*url);
        return item;
    }
    if (name == "attr") {
        auto attribute = css::parse_attr_argument(t.arguments);
        if (!attribute) return std::nullopt;
        item.kind = Item::Kind::Attr;
        item.text = std::move(*attribute);
        return item;
    }
    if (name == "leader") {
        auto tokens = css::tokenize_css_value(trim_white_space(t.arguments));
        if (!tokens || tokens->size() != 1) return std::nullopt;
        const ValueToken& fill = (*tokens)[0];
        item.kind = Item::Kind::Leader;
        if (fill.kind == ValueTokenKind::String && !fill.text.empty()) item.text = fill.text;
        else if (is_ident(fill, "space")) item.text = " ";
        else if (is_ident(fill, "solid")) item.text = "_";
        else if (is_ident(fill, "dotted")) item.text = ".";
        else return std::nullopt;
        return item;
    }
    const auto parts = css::split_top_level_commas(t.arguments);
    if (name == "counter" || name == "counters") {
        const bool counters = name == "counters";
        if (parts.empty() || (counters && parts.size() < 2) || !css::is_custom_ident(parts[0])) return std::nullopt;
        item.kind = counters ? Item::Kind::Counters : Item::Kind::Counter;
        item.name = parts[0];
        if (counters) {
            auto separator = css::tokenize_css_value(parts[1]);
            if (!separator || separator->size() != 1 || (*separator)[0].kind != ValueTokenKind::String) return std::nullopt;
            item.separator = (*separator)[0].text;
        }
        item.style = optional_counter_style(parts, counters ? 2 : 1);
        return item;
    }
    if (name == "target-text") {
        if (parts.empty()) return std::nullopt;
        auto reference = target_reference(parts[0]);
        if (!reference) return std::nullopt;
        if (parts.size() > 1 && !DeclaredValue(parts[1]).is_any_of({"after", "before", "content", "first-letter"}))
            return std::nullopt;
        item.kind = Item::Kind::TargetText;
        item.text = std::move(*reference);
        return item;
    }
    if (name == "target-counter") {
        if (parts.size() < 2) return std::nullopt;
        auto reference = target_reference(parts[0]);
        auto counter = single_string_or_ident(parts[1]);
        if (!reference || !counter || !css::is_custom_ident(*counter)) return std::nullopt;
        item.kind = Item::Kind::TargetCounter;
        item.text = std::move(*reference);
        item.name = std::move(*counter);
        item.style = optional_counter_style(parts, 2);
        return item;
    }
    return std::nullopt;
}

std::optional<ContentValue> parse_content_value(std::string_view value) {
    auto tokens = css::tokenize_css_value(value);
    if (!tokens) return std::nullopt;
    if (tokens->size() == 1 && (*tokens)[0].kind == ValueTokenKind::Ident) {
        const DeclaredValue word((*tokens)[0].text);
        if (word.is("normal")) return ContentValue{0, {}, {}};
        if (word.is("none")) return ContentValue{1, {}, {}};
        if (word.is("inherit")) return ContentValue{4, {}, {}};
        if (word.is_any_of({"initial", "unset", "revert", "revert-layer"})) return ContentValue{5, {}, {}};
    }
    std::vector<Item> items;
    for (const ValueToken& t : *tokens) {
        switch (t.kind) {
            case ValueTokenKind::String: items.push_back(Item{Item::Kind::Text, t.text, {}, {}, {}}); break;
            case ValueTokenKind::Ident: {
                auto kind = quote_kind(t.text);
                if (!kind) return std::nullopt;
                items.push_back(Item{*kind, {}, {}, {}, {}});
                break;
            }
            case ValueTokenKind::Function: {
                auto item = content_function(t);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
                break;
            }
            case ValueTokenKind::Delim:
                if (t.text != "/") return std::nullopt;
                break;
            case ValueTokenKind::Number: return std::nullopt;
        }
    }
    if (items.empty()) return std::nullopt;
    const bool all_text = std::all_of(items.begin(), items.end(), [](const Item& i) { return i.kind == Item::Kind::Text; });
    if (!all_text) return ContentValue{3, {}, std::move(items)};
    ContentValue text{2, {}, {}};
    for (const Item& i : items) text.text += i.text;
    return text;
}

std::optional<QuotesValue> parse_quotes_value(std::string_view value) {
    auto tokens = css::tokenize_css_value(value);
    if (!tokens) return std::nullopt;
    if (tokens->size() == 1 && (*tokens)[0].kind == ValueTokenKind::Ident) {
        const DeclaredValue word((*tokens)[0].text);
        if (word.is("none")) return std::vector<QuotePair>{};
        if (word.is_any_of({"auto", "initial", "revert", "revert-layer"})) return AutoKeyword{};
        if (word.is_any_of({"inherit", "unset", "match-parent"})) return InheritKeyword{};
        return std::nullopt;
    }
    if (tokens->empty() || tokens->size() % 2 != 0) return std::nullopt;
    std::vector<QuotePair> pairs;
    for (std::size_t i = 0; i < tokens->size(); i += 2) {
        const ValueToken& open = (*tokens)[i];
        const ValueToken& close = (*tokens)[i + 1];
        if (open.kind != ValueTokenKind::String || close.kind != ValueTokenKind::String) return std::nullopt;
        pairs.push_back(QuotePair{open.text, close.text});
    }
    return pairs;
}

ListStyleType disc() { return ListStyleType{ListStyleKind::Disc, std::nullopt, std::nullopt}; }

// An image of a gradient-named function: the first image the value grammar reads, or the text
// kept for later when it reads none.
ListStyleImage gradient_image(std::string text) {
    auto images = css::parse_image_value(text);
    if (!images.empty()) return ListStyleImage{ListStyleImage::Kind::Image, std::move(images.front()), std::move(text)};
    if (css::is_gradient_value(text)) return ListStyleImage{ListStyleImage::Kind::GradientText, std::nullopt, std::move(text)};
    return ListStyleImage{ListStyleImage::Kind::None, std::nullopt, {}};
}

bool is_gradient_function(const ValueToken& t) {
    const std::string name = ascii_lowercase(t.text);
    return name.size() >= 8 && name.ends_with("gradient");
}

std::optional<ListStyleImage> url_image(const ValueToken& t) {
    auto url = css::parse_url_argument(t.arguments);
    if (!url) return std::nullopt;
    return ListStyleImage{ListStyleImage::Kind::UrlText, std::nullopt, std::move(*url)};
}

ListStyleImage image_keyword(ListStyleImage::Kind kind) { return ListStyleImage{kind, std::nullopt, {}}; }

void write_list_style(SpecifiedStyle& s, std::optional<ListStyleType> type, std::optional<ListStyleImage> image,
                      std::uint8_t position, bool reverted) {
    if (type) s.list_style_type.set(std::move(*type));
    else s.list_style_type.reset();
    if (image) s.list_style_image.set(std::move(*image));
    else s.list_style_image.reset();
    s.list_style_position = position;
    for (auto flag : {kFlagListStyleType, kFlagListStyleImage, kFlagListStylePosition}) s.set_revert_layer(flag, reverted);
}

constexpr KeywordCode kListStylePosition[] = {{"outside", 0}, {"inside", 1},  {"inherit", 2},
                                              {"unset", 2},   {"initial", 3}};
constexpr KeywordProperty kListStylePositionProperty{&SpecifiedStyle::list_style_position, kListStylePosition,
                                                     kFlagListStylePosition};

bool valid_counter_name(std::string_view name) { return css::is_custom_ident(name); }

}  // namespace

bool set_content(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto content = parse_content_value(declared);
    if (!content) return false;
    s.content.set(std::move(*content));
    return true;
}

bool set_quotes(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto quotes = parse_quotes_value(declared);
    if (!quotes) return false;
    s.quotes.set(std::move(*quotes));
    return true;
}

bool set_list_style_type(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer() || value.is_any_of({"inherit", "unset"})) {
        s.list_style_type.reset();
        s.set_revert_layer(kFlagListStyleType, value.is_revert_layer());
        return true;
    }
    std::optional<ListStyleType> type = value.is("initial") ? disc() : css::parse_list_style_type(value.text());
    if (!type) return false;
    s.list_style_type.set(std::move(*type));
    clear_flag(s, kFlagListStyleType);
    return true;
}

bool set_list_style_position(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kListStylePositionProperty>(name, value, s);
}

bool set_list_style_image(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.list_style_image.reset();
        s.set_revert_layer(kFlagListStyleImage, true);
        return true;
    }
    std::optional<ListStyleImage> image;
    if (value.is_any_of({"none", "initial"})) {
        image = image_keyword(ListStyleImage::Kind::Initial);
    } else if (value.is_any_of({"inherit", "unset"})) {
        image = image_keyword(ListStyleImage::Kind::Inherit);
    } else if (auto tokens = css::tokenize_css_value(value.text());
               tokens && tokens->size() == 1 && (*tokens)[0].kind == ValueTokenKind::Function) {
        const ValueToken& t = (*tokens)[0];
        if (is_function(t, "url")) image = url_image(t);
        else if (is_gradient_function(t)) image = gradient_image(std::string(value.text()));
    }
    if (!image) return false;
    s.list_style_image.set(std::move(*image));
    clear_flag(s, kFlagListStyleImage);
    return true;
}

bool set_list_style(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    using ImageKind = ListStyleImage::Kind;
    if (value.is_any_of({"unset", "inherit"})) {
        write_list_style(s, std::nullopt, image_keyword(ImageKind::Inherit), 2, false);
        return true;
    }
    if (value.is("initial")) {
        write_list_style(s, disc(), image_keyword(ImageKind::Initial), 3, false);
        return true;
    }
    if (value.is_revert_layer()) {
        write_list_style(s, std::nullopt, std::nullopt, kUnsetKeyword, true);
        return true;
    }
    auto tokens = value.empty() ? std::optional<std::vector<ValueToken>>(std::vector<ValueToken>{})
                                : css::tokenize_css_value(value.text());
    if (!tokens) return false;
    std::optional<ListStyleType> type;
    std::optional<ListStyleImage> image;
    std::optional<std::uint8_t> position;
    auto fill = [](auto& slot, auto v) {
        if (slot || !v) return false;
        slot = std::move(*v);
        return true;
    };
    for (const ValueToken& t : *tokens) {
        bool taken = false;
        if (is_ident(t, "outside") || is_ident(t, "inside")) {
            taken = fill(position, std::optional<std::uint8_t>(is_ident(t, "inside") ? 1 : 0));
        } else if (is_ident(t, "none")) {
            // none is the type first, then the image; once both are filled it changes nothing.
            if (!type) type = ListStyleType{ListStyleKind::None, std::nullopt, std::nullopt};
            else if (!image) image = image_keyword(ImageKind::None);
            taken = true;
        } else if (t.kind == ValueTokenKind::String) {
            taken = fill(type, std::optional(ListStyleType{ListStyleKind::CustomString, t.text, std::nullopt}));
        } else if (t.kind == ValueTokenKind::Ident) {
            taken = fill(type, css::parse_list_style_type(t.text));
        } else if (is_function(t, "url")) {
            taken = fill(image, url_image(t));
        } else if (is_function(t, "symbols")) {
            auto symbols = css::parse_symbols_function(t.arguments);
            if (symbols) taken = fill(type, std::optional(ListStyleType{ListStyleKind::AnonymousSymbols, std::nullopt, std::move(*symbols)}));
        } else if (t.kind == ValueTokenKind::Function && ascii_lowercase(t.text).ends_with("gradient")) {
            taken = fill(image, std::optional(gradient_image(t.text + "(" + t.arguments + ")")));
        }
        if (!taken) return false;
    }
    write_list_style(s, type ? std::move(type) : disc(), image ? std::move(image) : image_keyword(ImageKind::None),
                     position.value_or(0), false);
    return true;
}

// A counter's integer: a whole number within 32 bits, or a math function of numbers rounded to
// the nearest whole number and clamped to 32 bits, as a calculated value is.
std::optional<std::int32_t> counter_integer(const ValueToken& t) {
    if (t.kind == ValueTokenKind::Number) {
        const std::optional<double> number = css::parse_css_number_text(t.text);
        if (!number || std::trunc(*number) != *number || *number < INT32_MIN || *number > INT32_MAX)
            return std::nullopt;
        return static_cast<std::int32_t>(*number);
    }
    if (t.kind != ValueTokenKind::Function) return std::nullopt;
    const auto value = css::parse_whole_calc_value(t.text + "(" + t.arguments + ")", true);
    const std::optional<float> number = value ? css::calc_number(*value) : std::nullopt;
    if (!number) return std::nullopt;
    return static_cast<std::int32_t>(std::clamp(std::floor(double{*number} + 0.5), double{INT32_MIN}, double{INT32_MAX}));
}

bool set_counter_list(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const bool reset = name == "counter-reset";
    const std::int32_t default_value = name == "counter-increment" ? 1 : 0;
    Cow<CounterList>& field = reset ? s.counter_reset : name == "counter-set" ? s.counter_set : s.counter_increment;
    const DeclaredValue value(declared);
    CounterList entries;
    if (!value.is_any_of({"none", "unset", "revert", "initial", "revert-layer"})) {
        auto tokens = css::tokenize_css_value(value.text());
        if (!tokens) return false;
        for (std::size_t i = 0; i < tokens->size(); ++i) {
            const ValueToken& t = (*tokens)[i];
            if (t.kind == ValueTokenKind::Delim && t.text == ",") continue;
            CounterEntry entry;
            if (t.kind == ValueTokenKind::Ident) {
                entry.name = t.text;
            } else if (is_function(t, "reversed")) {
                auto counter = single_string_or_ident(t.arguments);
                if (!counter) return false;
                entry.name = std::move(*counter);
                entry.reversed = true;
            } else {
                return false;
            }
            if (!valid_counter_name(entry.name)) return false;
            entry.value = default_value;
            const std::optional<std::int32_t> number =
                i + 1 < tokens->size() ? counter_integer((*tokens)[i + 1]) : std::nullopt;
            if (number) {
                entry.value = *number;
                ++i;
            } else {
                entry.implicit_reversed = entry.reversed;
            }
            entries.push_back(std::move(entry));
        }
    }
    if (reset) {
        // The last entry of each name wins; the kept ones stay in their order.
        std::unordered_map<std::string_view, std::size_t> last_of_name;
        last_of_name.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) last_of_name[entries[i].name] = i;
        std::vector<bool> last(entries.size(), false);
        for (const auto& [name, index] : last_of_name) last[index] = true;
        CounterList kept;
        kept.reserve(last_of_name.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (last[i]) kept.push_back(std::move(entries[i]));
        entries = std::move(kept);
    }
    field.set(std::move(entries));
    return true;
}

bool set_string_set(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"none", "unset", "revert", "initial"})) {
        s.string_set.set(StringSetValue{NoneKeyword{}});
        return true;
    }
    if (value.is("inherit")) {
        s.string_set.set(StringSetValue{InheritKeyword{}});
        return true;
    }
    auto tokens = css::tokenize_css_value(value.text());
    if (!tokens) return false;
    std::vector<StringSetEntry> entries;
    for (std::size_t i = 0; i < tokens->size(); ++i) {
        const ValueToken& t = (*tokens)[i];
        if (t.kind == ValueTokenKind::Delim && t.text == ",") continue;
        if (t.kind != ValueTokenKind::Ident || t.text.empty() || ascii_equal_ignore_case(t.text, "none") ||
            i + 1 >= tokens->size())
            return false;
        const ValueToken& source = (*tokens)[++i];
        StringSetEntry entry{t.text, StringSetEntry::Source::String, {}};
        if (source.kind == ValueTokenKind::String) {
            entry.text = source.text;
        } else if (is_function(source, "attr")) {
            auto attribute = single_string_or_ident(source.arguments);
            if (!attribute || trim_white_space(*attribute).empty()) return false;
            entry.source = StringSetEntry::Source::Attr;
            entry.text = std::move(*attribute);
        } else if (is_function(source, "content")) {
            const DeclaredValue argument(source.arguments);
            if (!argument.empty() && !argument.is("text")) return false;
            entry.source = StringSetEntry::Source::Content;
        } else {
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) return false;
    s.string_set.set(StringSetValue{std::move(entries)});
    return true;
}

}  // namespace qm::style
