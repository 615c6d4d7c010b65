#include "base/base64.h"

#include <array>

#include "base/panic.h"

namespace qm {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::size_t kAlphabetSize = 64;

constexpr std::array<std::uint8_t, 256> kDecodeTable = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kBase64Standard.size(); ++i) {
        table[static_cast<unsigned char>(kBase64Standard[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}();

constexpr std::string_view kBadLength = "padded input length is not a multiple of four";
constexpr std::string_view kOutsideAlphabet = "character is outside the selected alphabet";
constexpr std::string_view kUnexpectedPadding = "unexpected padding";
constexpr std::string_view kPaddingNotAtEnd = "padding is only valid at the end";
constexpr std::string_view kTrailingBits = "non-zero trailing bits";

Err<Base64Error> fault(std::string_view reason, std::size_t position) {
    return make_err(Base64Error{std::string(reason), position});
}

}  // namespace

std::string Base64Error::text() const {
    return "invalid Base64 at byte " + std::to_string(position) + ": " + reason;
}

std::string base64_encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    QM_VERIFY(alphabet.size() == kAlphabetSize);
    const std::size_t full = bytes.size() / 3;
    const std::size_t rest = bytes.size() % 3;
    std::size_t length = full * 4;
    if (rest != 0) length += pad ? 4 : rest + 1;
    std::string out;
    out.reserve(length);
    const auto put = [&](std::uint32_t sextet) { out.push_back(alphabet[sextet & 0x3F]); };
    for (std::size_t i = 0; i < full * 3; i += 3) {
        const std::uint32_t bits = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        put(bits >> 18);
        put(bits >> 12);
        put(bits >> 6);
        put(bits);
    }
    if (rest == 1) {
        const std::uint32_t bits = std::uint32_t{bytes[full * 3]} << 16;
        put(bits >> 18);
        put(bits >> 12);
        if (pad) out += "==";
    } else if (rest == 2) {
        const std::uint32_t bits = (std::uint32_t{bytes[full * 3]} << 16) | (std::uint32_t{bytes[full * 3 + 1]} << 8);
        put(bits >> 18);
        put(bits >> 12);
        put(bits >> 6);
        if (pad) out.push_back('=');
    }
    return out;
}

Result<std::vector<std::uint8_t>, Base64Error> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return fault(kBadLength, text.size());
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    std::uint8_t* next = out.data();
    for (std::size_t quad = 0; quad < text.size(); quad += 4) {
        const bool last = quad + 4 == text.size();
        std::uint8_t values[4];
        for (std::size_t i = 0; i < 4; ++i) values[i] = kDecodeTable[static_cast<unsigned char>(text[quad + i])];
        std::size_t padding = 0;
        // Sextets are below 64: a set high bit marks padding or a character outside the alphabet,
        // and the first such place decides.
        if (((values[0] | values[1] | values[2] | values[3]) & 0xC0) != 0) {
            for (std::size_t i = 0; i < 4; ++i) {
                const std::size_t at = quad + i;
                if (text[at] == '=') {
                    if (i < 2) return fault(kUnexpectedPadding, at);
                    // "=" in the third place needs "=" in the fourth; either only in the last group.
                    if (!last || (i == 2 && text[quad + 3] != '=')) return fault(kPaddingNotAtEnd, at);
                    padding = 4 - i;
                    break;
                }
                if (values[i] == kInvalid) return fault(kOutsideAlphabet, at);
            }
            for (std::size_t i = 4 - padding; i < 4; ++i) values[i] = 0;
        }
        if (padding == 2 && (values[1] & 0x0F) != 0) return fault(kTrailingBits, quad + 1);
        if (padding == 1 && (values[2] & 0x03) != 0) return fault(kTrailingBits, quad + 2);
        const std::uint32_t bits = (std::uint32_t{values[0]} << 18) | (std::uint32_t{values[1]} << 12) |
                                   (std::uint32_t{values[2]} << 6) | values[3];
        *next++ = static_cast<std::uint8_t>(bits >> 16);
        if (padding < 2) *next++ = static_cast<std::uint8_t>(bits >> 8);
        if (padding < 1) *next++ = static_cast<std::uint8_t>(bits);
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_url_decode_unpadded(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;
    std::string standard;
    standard.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '+' || c == '/' || c == '=') return std::nullopt;
        standard.push_back(c == '-' ? '+' : c == '_' ? '/' : c);
    }
    standard.append((4 - standard.size() % 4) % 4, '=');
    auto bytes = base64_decode(standard);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace qm
