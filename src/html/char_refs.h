#pragma once
// Character references and line-break normalisation for everything the parser copies into the
// DOM (HTML Living Standard, "named character references" and the numeric replacement table).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::html {

struct NamedCharacterReference {
    std::string_view name;  // without the leading '&'; with or without the final ';'
    std::uint32_t first;
    std::uint32_t second;  // 0 when the reference gives one code point
};

inline constexpr std::size_t kNamedCharacterReferenceCount = 2231;
// The longest name, its ';' included.
inline constexpr std::size_t kLongestReferenceName = 32;

// The exact entry of that name (ASCII case significant), or nothing.
const NamedCharacterReference* find_named_character_reference(std::string_view name) noexcept;
// The whole table, sorted by name bytes.
const NamedCharacterReference* named_character_references() noexcept;

// The replacement of a numeric reference to 0x80..0x9F, or nothing for the five unmapped values
// and anything outside that range.
std::optional<std::uint32_t> numeric_reference_replacement(std::uint32_t value) noexcept;

// CR LF and lone CR become LF; U+0000 becomes U+FFFD.
std::string normalize_html_text(std::string_view text);
void append_normalized_html_text(std::string& out, std::string_view text);

// Decodes character references (and normalises as above) into a new string. `in_attribute`
// selects the attribute rule for legacy names without ';'.
std::string decode_character_references(std::string_view text, bool in_attribute);
void append_decoded_character_references(std::string& out, std::string_view text, bool in_attribute);
// True when the text holds nothing that decoding or normalising would change.
bool is_plain_html_text(std::string_view text) noexcept;

}  // namespace qm::html
