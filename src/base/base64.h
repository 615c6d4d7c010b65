#pragma once
// Base64 (RFC 4648 section 4 and 5). One encoder for any 64-character alphabet, with or without
// padding, and one strict decoder of the standard alphabet with padding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace qm {

inline constexpr std::string_view kBase64Standard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr std::string_view kBase64UrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Why decoding stopped and the byte position of the fault (the input length for a bad length).
struct Base64Error {
    std::string reason;
    std::size_t position = 0;

    // "invalid Base64 at byte {position}: {reason}"
    [[nodiscard]] std::string text() const;
    friend bool operator==(const Base64Error&, const Base64Error&) = default;
};

// Three bytes to four characters of `alphabet` (exactly 64 characters); a last one or two bytes
// give two or three characters, followed by "=" fill to four when `pad` is set.
[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad);

// Strict: the standard alphabet only, the length a multiple of four, "=" only in the last
// group, no white space, and the bits that padding leaves over must be zero.
[[nodiscard]] Result<std::vector<std::uint8_t>, Base64Error> base64_decode(std::string_view text);

// Strict as base64_decode, for the URL-safe alphabet without padding: nothing for a character
// outside that alphabet ("=" included), a length of 4n + 1, or left-over bits that are not zero.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64_url_decode_unpadded(std::string_view text);

}  // namespace qm
