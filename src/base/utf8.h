#pragma once
// Strict UTF-8 decoding (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct DecodedCodePoint {
    char32_t code_point;
    std::size_t length;  // bytes consumed, 1 to 4
};

// Decodes the code point that starts at `offset`; nothing when the bytes there are not a
// well-formed sequence (or offset is at the end).
[[nodiscard]] std::optional<DecodedCodePoint> decode_utf8_at(std::string_view text, std::size_t offset) noexcept;

// As decode_utf8_at, but total: a byte that starts no well-formed sequence decodes as U+FFFD
// and is stepped over alone. `offset` must lie inside the text.
[[nodiscard]] DecodedCodePoint decode_utf8_lossy_at(std::string_view text, std::size_t offset) noexcept;

[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// The bytes as UTF-8 text, each byte that starts no well-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 form of a scalar value. Surrogates and values above U+10FFFF are a fault.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace qm
