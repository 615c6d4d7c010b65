#include "pdf/document_identifier.h"

#include <array>
#include <string_view>

#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::uint64_t kStartState = 0x0611BAF68FF3836CULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

struct Fnv1a {
    std::uint64_t state = kStartState;
    void feed(std::string_view bytes) {
        for (char c : bytes) {
            state ^= static_cast<std::uint8_t>(c);
            state *= kFnvPrime;
        }
    }
    void part(std::string_view bytes) {
        feed(bytes);
        feed("\xFF");
    }
};

}  // namespace

std::string fallback_document_id(PdfProfile profile, PdfVersion version, const std::optional<std::string>& lang,
                                 const std::optional<std::string>& title, std::uint32_t page_count,
                                 std::uint32_t highest_object, std::uint32_t xref_offset) {
    Fnv1a hash;
    hash.part(pdf_profile_name(profile));
    hash.part(pdf_version_text(version));
    if (lang) hash.part(*lang);
    if (title) hash.part(*title);
    hash.part(std::to_string(page_count));
    hash.part(std::to_string(highest_object));
    hash.part(std::to_string(xref_offset));
    const std::uint64_t first = hash.state;
    hash.part("secondary");
    return hex_digits(first, 16) + hex_digits(hash.state, 16);
}

std::string format_uuid_v8(std::span<const std::uint8_t, 16> bytes) {
    std::array<std::uint8_t, 16> b{};
    std::copy(bytes.begin(), bytes.end(), b.begin());
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x80);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "uuid:";
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 0xF];
    }
    return out;
}

}  // namespace qm::pdf
