#include "base/utf8.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "base/panic.h"

namespace qm {

namespace {

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The offset of the first byte at or after `offset` that is not ASCII, eight bytes at a time:
// documents are mostly ASCII, and a byte-at-a-time test cost six instructions a byte.
std::size_t skip_ascii(std::string_view text, std::size_t offset) noexcept {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (text.size() - offset >= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + offset, sizeof word);
        if ((word & kHighBits) != 0) break;
        offset += sizeof word;
    }
    while (offset < text.size() && static_cast<unsigned char>(text[offset]) < 0x80) ++offset;
    return offset;
}

}  // namespace

std::optional<DecodedCodePoint> decode_utf8_at(std::string_view text, std::size_t offset) noexcept {
    if (offset >= text.size()) return std::nullopt;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
    const std::size_t left = text.size() - offset;
    const unsigned char lead = at(0);
    if (lead < 0x80) return DecodedCodePoint{lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (left < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(at(i))) return std::nullopt;
        value = (value << 6) | (at(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return DecodedCodePoint{value, length};
}

DecodedCodePoint decode_utf8_lossy_at(std::string_view text, std::size_t offset) noexcept {
    if (auto decoded = decode_utf8_at(text, offset)) return *decoded;
    return DecodedCodePoint{0xFFFD, 1};
}

bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t offset = skip_ascii(text, 0);
    while (offset < text.size()) {
        const auto decoded = decode_utf8_at(text, offset);
        if (!decoded) return false;
        offset = skip_ascii(text, offset + decoded->length);
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    QM_VERIFY(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const DecodedCodePoint decoded = decode_utf8_lossy_at(bytes, i);
        append_utf8(text, decoded.code_point);
        i += decoded.length;
    }
    return text;
}

}  // namespace qm
