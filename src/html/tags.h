#pragma once
// The tag names that the tree builder and tokenizer treat specially, as small ids with
// category flags, so that the hot paths compare integers instead of strings.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm::html {

using TagId = std::uint8_t;  // 0: a name with no special meaning

namespace tag_flags {
inline constexpr std::uint32_t kFormatting = 1u << 0;
inline constexpr std::uint32_t kClosesParagraph = 1u << 1;
inline constexpr std::uint32_t kHeadElement = 1u << 2;
inline constexpr std::uint32_t kVoid = 1u << 3;
inline constexpr std::uint32_t kTableStructure = 1u << 4;  // ignored without an open table
inline constexpr std::uint32_t kFosterExempt = 1u << 5;
inline constexpr std::uint32_t kBreakout = 1u << 6;       // leaves foreign content
inline constexpr std::uint32_t kHeading = 1u << 7;
inline constexpr std::uint32_t kRawText = 1u << 8;
inline constexpr std::uint32_t kEscapableRawText = 1u << 9;
inline constexpr std::uint32_t kPlaintext = 1u << 10;
inline constexpr std::uint32_t kTableRule = 1u << 11;     // handled by the table start-tag rules
}  // namespace tag_flags

struct TagEntry {
    std::string_view name;  // lower case
    std::uint32_t flags;
};

namespace detail {
using namespace tag_flags;
// Sorted by name; an id is the position plus one.
inline constexpr TagEntry kTags[] = {
    {"a", kFormatting},
    {"address", kClosesParagraph},
    {"area", kVoid},
    {"article", kClosesParagraph},
    {"aside", kClosesParagraph},
    {"b", kFormatting | kBreakout},
    {"base", kHeadElement | kVoid},
    {"basefont", kHeadElement},
    {"bgsound", kHeadElement},
    {"big", kFormatting | kBreakout},
    {"blockquote", kClosesParagraph | kBreakout},
    {"body", kBreakout},
    {"br", kVoid | kBreakout},
    {"button", 0},
    {"caption", kTableStructure | kFosterExempt | kTableRule},
    {"center", kBreakout},
    {"code", kFormatting | kBreakout},
    {"col", kVoid | kTableStructure | kFosterExempt | kTableRule},
    {"colgroup", kTableStructure | kFosterExempt | kTableRule},
    {"dd", kBreakout},
    {"desc", 0},
    {"details", kClosesParagraph},
    {"dialog", kClosesParagraph},
    {"dir", kClosesParagraph},
    {"div", kClosesParagraph | kBreakout},
    {"dl", kClosesParagraph | kBreakout},
    {"dt", kBreakout},
    {"em", kFormatting | kBreakout},
    {"embed", kVoid | kBreakout},
    {"fieldset", kClosesParagraph},
    {"figcaption", kClosesParagraph},
    {"figure", kClosesParagraph},
    {"font", kFormatting},
    {"footer", kClosesParagraph},
    {"foreignobject", 0},
    {"form", kClosesParagraph | kFosterExempt},
    {"frame", kVoid},
    {"frameset", 0},
    {"h1", kClosesParagraph | kHeading | kBreakout},
    {"h2", kClosesParagraph | kHeading | kBreakout},
    {"h3", kClosesParagraph | kHeading | kBreakout},
    {"h4", kClosesParagraph | kHeading | kBreakout},
    {"h5", kClosesParagraph | kHeading | kBreakout},
    {"h6", kClosesParagraph | kHeading | kBreakout},
    {"head", kBreakout},
    {"header", kClosesParagraph},
    {"hgroup", kClosesParagraph},
    {"hr", kClosesParagraph | kVoid | kBreakout},
    {"html", 0},
    {"i", kFormatting | kBreakout},
    {"iframe", kRawText},
    {"image", 0},
    {"img", kVoid | kBreakout},
    {"input", kVoid},
    {"keygen", 0},
    {"li", kBreakout},
    {"link", kHeadElement | kVoid},
    {"listing", kBreakout},
    {"main", kClosesParagraph},
    {"malignmark", 0},
    {"math", 0},
    {"menu", kClosesParagraph | kBreakout},
    {"meta", kHeadElement | kVoid | kBreakout},
    {"mglyph", 0},
    {"mi", 0},
    {"mn", 0},
    {"mo", 0},
    {"ms", 0},
    {"mtext", 0},
    {"nav", kClosesParagraph},
    {"nobr", kFormatting | kBreakout},
    {"noembed", kRawText},
    {"noframes", kHeadElement | kRawText},
    {"noscript", kHeadElement | kRawText},
    {"ol", kClosesParagraph | kBreakout},
    {"optgroup", 0},
    {"option", 0},
    {"p", kClosesParagraph | kBreakout},
    {"param", kVoid},
    {"plaintext", kPlaintext},
    {"pre", kClosesParagraph | kBreakout},
    {"rp", 0},
    {"rt", 0},
    {"ruby", kBreakout},
    {"s", kFormatting | kBreakout},
    {"script", kHeadElement | kFosterExempt | kRawText},
    {"search", kClosesParagraph},
    {"section", kClosesParagraph},
    {"select", 0},
    {"small", kFormatting | kBreakout},
    {"source", kVoid},
    {"span", kBreakout},
    {"strike", kFormatting | kBreakout},
    {"strong", kFormatting | kBreakout},
    {"style", kHeadElement | kFosterExempt | kRawText},
    {"sub", kBreakout},
    {"sup", kBreakout},
    {"svg", 0},
    {"table", kClosesParagraph | kBreakout | kTableRule},
    {"tbody", kTableStructure | kFosterExempt | kTableRule},
    {"td", kTableStructure | kFosterExempt | kTableRule},
    {"template", kHeadElement | kFosterExempt},
    {"textarea", kEscapableRawText},
    {"tfoot", kTableStructure | kFosterExempt | kTableRule},
    {"th", kTableStructure | kFosterExempt | kTableRule},
    {"thead", kTableStructure | kFosterExempt | kTableRule},
    {"title", kHeadElement | kEscapableRawText},
    {"tr", kTableStructure | kFosterExempt | kTableRule},
    {"track", kVoid},
    {"tt", kFormatting | kBreakout},
    {"u", kFormatting | kBreakout},
    {"ul", kClosesParagraph | kBreakout},
    {"var", kBreakout},
    {"wbr", kVoid},
    {"xmp", kRawText},
};
inline constexpr std::size_t kTagCount = sizeof(kTags) / sizeof(kTags[0]);

constexpr TagId find_exact(std::string_view lower) noexcept {
    std::size_t lo = 0, hi = kTagCount;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (kTags[mid].name < lower) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < kTagCount && kTags[lo].name == lower ? static_cast<TagId>(lo + 1) : TagId{0};
}
}  // namespace detail

inline constexpr std::size_t kTagIdCount = detail::kTagCount + 1;

// The id of a known lower-case name; a compile-time constant for literals.
constexpr TagId tag_id(std::string_view lower) noexcept {
    TagId id = detail::find_exact(lower);
    return id;
}

// The id of a name in any ASCII case; 0 for names with no special meaning.
TagId lookup_tag(std::string_view name) noexcept;

constexpr std::uint32_t flags_of(TagId id) noexcept { return id == 0 ? 0 : detail::kTags[id - 1].flags; }

}  // namespace qm::html
