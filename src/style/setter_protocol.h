#pragma once
// What every property setter shares: the declared value trimmed of Unicode white space and
// compared with ASCII letters folded, the keyword tables that map a whole value to a one-byte
// code, and the writes that go with an accepted value (the revert-layer flag cleared, the raw
// text dropped). A setter parses the whole value first and writes only when it accepts it.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/keyword_text.h"
#include "style/specified_style.h"

namespace qm::style {

// A handler of one or more properties: the property name (ASCII lower-cased), the value as the
// declaration wrote it, and the block to fill. True when the block took the declaration.
using PropertyHandler = bool (*)(std::string_view name, std::string_view value, SpecifiedStyle& s);

// One declared value, trimmed of Unicode white space at both ends.
class DeclaredValue {
public:
    explicit DeclaredValue(std::string_view declared) : text_(trim_white_space(declared)) {}

    std::string_view text() const { return text_; }
    bool empty() const { return text_.empty(); }
    // The whole value equals `keyword` (lower case) with ASCII letters folded.
    bool is(std::string_view keyword) const { return ascii_equal_ignore_case(text_, keyword); }
    bool is_any_of(std::initializer_list<std::string_view> keywords) const;
    bool is_revert_layer() const { return is("revert-layer"); }
    // The value refers to a custom property: it holds "var(" with ASCII letters folded.
    bool holds_var() const { return ascii_contains_ignoring_case(text_, "var("); }
    // The trimmed value with ASCII letters lowered (the form raw texts are kept in).
    std::string lowered() const { return ascii_lowercase(text_); }

private:
    std::string_view text_;
};

// One row of a keyword table: the keyword in lower case and the code it stores.
struct KeywordCode {
    std::string_view keyword;
    std::uint8_t code;
};

inline constexpr std::uint8_t kNoCode = kUnsetKeyword;

// The code of the row whose keyword equals the whole value; kNoCode for none.
[[nodiscard]] std::uint8_t match_keyword(const DeclaredValue& value, std::span<const KeywordCode> table);

// A keyword property: a one-byte slot, its table (the CSS-wide keywords it accepts are rows of
// the table), the revert-layer flag when the property has one, the raw text slot when a var()
// value is kept for the cascade, and the keyword reader of the value grammar when the
// property's own keywords live there (it answers kNoCode for no keyword).
struct KeywordProperty {
    std::uint8_t SpecifiedStyle::*slot;
    std::span<const KeywordCode> keywords;
    std::optional<RevertLayerFlag> flag;
    Cow<std::string> SpecifiedStyle::*raw = nullptr;
    std::uint8_t (*read_keyword)(std::string_view) = nullptr;
};

// The protocol of a keyword property: revert-layer (with a flag) unsets the slot and sets the
// flag; a keyword of the table stores its code; a var() value (with a raw slot) is kept as raw
// text; anything else is refused and writes nothing.
[[nodiscard]] bool apply_keyword_property(const KeywordProperty& property, std::string_view value, SpecifiedStyle& s);

// A handler for the table of one keyword property.
template <const KeywordProperty& P>
bool set_keyword_property(std::string_view, std::string_view value, SpecifiedStyle& s) {
    return apply_keyword_property(P, value, s);
}

// An accepted value of a property with a revert-layer flag: the flag is cleared.
inline void clear_flag(SpecifiedStyle& s, RevertLayerFlag flag) { s.set_revert_layer(flag, false); }

// Stores a parsed value and drops the raw text beside it.
template <typename Slot, typename Value>
void store_parsed(Slot& slot, Cow<std::string>& raw, Value&& value) {
    slot = std::forward<Value>(value);
    raw.reset();
}

// Keeps a value that holds var() for the cascade: the slot is unset, the raw slot holds `text`.
template <typename Slot>
void store_raw(Slot& slot, Cow<std::string>& raw, std::string text) {
    slot = Slot{};
    raw.set(std::move(text));
}

// Which of `values` (1 to 4, or 1 to 2 over two sides) side `i` of `sides` takes in the CSS
// order: a a a a, a b a b, a b c b, a b c d over four sides; a a, a b over a start and an end.
[[nodiscard]] std::size_t side_value_index(std::size_t values, std::size_t sides, std::size_t i);

// Stores a parsed value, or keeps a var() value as raw text; false, with nothing written, when
// there is neither.
template <typename Slot, typename Parsed>
bool store_parsed_or_raw(const DeclaredValue& value, Slot& slot, Cow<std::string>& raw, std::optional<Parsed> parsed) {
    if (parsed) {
        store_parsed(slot, raw, std::move(*parsed));
    } else if (value.holds_var()) {
        store_raw(slot, raw, value.lowered());
    } else {
        return false;
    }
    return true;
}

// Revert-layer unsets the slot and its raw text and sets the flag; true when it applied.
template <typename Slot>
bool revert_layer(const DeclaredValue& value, Slot& slot, Cow<std::string>& raw, SpecifiedStyle& s,
                  RevertLayerFlag flag) {
    if (!value.is_revert_layer()) return false;
    slot = Slot{};
    raw.reset();
    s.set_revert_layer(flag, true);
    return true;
}

// A value with a raw text and a revert-layer flag: parsed, or kept as raw text when it holds var().
template <typename Slot, typename Parsed>
bool store_flagged(const DeclaredValue& value, Slot& slot, Cow<std::string>& raw, SpecifiedStyle& s,
                   RevertLayerFlag flag, std::optional<Parsed> parsed) {
    if (!store_parsed_or_raw(value, slot, raw, std::move(parsed))) return false;
    clear_flag(s, flag);
    return true;
}

}  // namespace qm::style
