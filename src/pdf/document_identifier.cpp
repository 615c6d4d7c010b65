#include "pdf/document_identifier.h"

#include <array>
#include <string_view>

#include "base/fnv1a.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::uint64_t kStartState = 0x0611BAF68FF3836CULL;

// Each part is followed by the separator byte 0xFF.
struct PartHash {
    Fnv1a64 hash{kStartState};
    void part(std::string_view bytes) {
        hash.update(bytes);
        hash.update_byte(0xFF);
    }
};

}  // namespace

std::string fallback_document_id(PdfProfile profile, PdfVersion version, const std::optional<std::string>& lang,
                                 const std::optional<std::string>& title, std::uint32_t page_count,
                                 std::uint32_t highest_object, std::uint32_t xref_offset) {
    PartHash hash;
    hash.part(pdf_profile_name(profile));
    hash.part(pdf_version_text(version));
    if (lang) hash.part(*lang);
    if (title) hash.part(*title);
    hash.part(std::to_string(page_count));
    hash.part(std::to_string(highest_object));
    hash.part(std::to_string(xref_offset));
    const std::uint64_t first = hash.hash.digest();
    hash.part("secondary");
    return hex_digits(first, 16) + hex_digits(hash.hash.digest(), 16);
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
