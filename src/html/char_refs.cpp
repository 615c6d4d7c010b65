#include "html/char_refs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/utf8.h"

namespace qm::html {

namespace {

constexpr NamedCharacterReference kNamedReferences[] = {
#include "html/entity_table.inc"
};
static_assert(sizeof(kNamedReferences) / sizeof(kNamedReferences[0]) == kNamedCharacterReferenceCount);

// Windows-1252 meanings of 0x80..0x9F; 0 marks the five positions it leaves undefined.
constexpr std::uint16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool is_ascii_alnum(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decodes one reference at text[amp] == '&'. Appends its characters and returns the index after
// it, or returns nothing when the characters there are not a reference.
std::optional<std::size_t> decode_one(std::string& out, std::string_view text, std::size_t amp, bool in_attribute) {
    std::size_t i = amp + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        unsigned base = 10;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            base = 16;
            ++i;
        }
        const std::size_t digits_start = i;
        std::uint64_t value = 0;
        bool overflow = false;
        while (i < text.size()) {
            char c = text[i];
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (base == 16 && c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (base == 16 && c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                break;
            }
            value = value * base + digit;
            if (value > 0xFFFFFFFFu) {
                overflow = true;
                value = 0xFFFFFFFFu + 1ull;  // stays above the 32-bit range without wrapping
            }
            ++i;
        }
        if (i == digits_start || overflow) return std::nullopt;
        if (i < text.size() && text[i] == ';') ++i;
        auto code = static_cast<std::uint32_t>(value);
        if (auto replacement = numeric_reference_replacement(code)) {
            code = *replacement;
        } else if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;
        }
        // Only scalar values reach here: surrogates and values past U+10FFFF became U+FFFD.
        append_utf8(out, static_cast<char32_t>(code));
        return i;
    }
    std::size_t run_end = i;
    while (run_end < text.size() && is_ascii_alnum(text[run_end])) ++run_end;
    if (run_end == i) return std::nullopt;
    std::size_t candidate_end = run_end;
    if (candidate_end < text.size() && text[candidate_end] == ';') ++candidate_end;
    // No name is longer than kLongestReferenceName, so longer candidates cannot match whole.
    candidate_end = std::min(candidate_end, i + kLongestReferenceName);
    for (std::size_t end = candidate_end; end > i; --end) {
        const NamedCharacterReference* entry = find_named_character_reference(text.substr(i, end - i));
        if (entry == nullptr) continue;
        if (in_attribute && text[end - 1] != ';' && end < text.size() &&
            (text[end] == '=' || is_ascii_alnum(text[end])))
            return std::nullopt;
        append_utf8(out, static_cast<char32_t>(entry->first));
        if (entry->second != 0) append_utf8(out, static_cast<char32_t>(entry->second));
        return end;
    }
    return std::nullopt;
}

}  // namespace

const NamedCharacterReference* named_character_references() noexcept { return kNamedReferences; }

namespace {

// The table's range of names starting with each byte, so a search looks at a few dozen names.
struct FirstByteIndex {
    std::array<std::uint16_t, 257> start{};
    FirstByteIndex() {
        std::size_t i = 0;
        for (unsigned byte = 0; byte < 256; ++byte) {
            start[byte] = static_cast<std::uint16_t>(i);
            while (i < kNamedCharacterReferenceCount && static_cast<unsigned char>(kNamedReferences[i].name[0]) == byte) ++i;
        }
        start[256] = static_cast<std::uint16_t>(i);
    }
};

const FirstByteIndex& first_byte_index() {
    static const FirstByteIndex index;
    return index;
}

}  // namespace

const NamedCharacterReference* find_named_character_reference(std::string_view name) noexcept {
    if (name.empty()) return nullptr;
    const FirstByteIndex& index = first_byte_index();
    const unsigned first = static_cast<unsigned char>(name[0]);
    const NamedCharacterReference* begin = kNamedReferences + index.start[first];
    const NamedCharacterReference* end = kNamedReferences + index.start[first + 1];
    const NamedCharacterReference* it = std::lower_bound(
        begin, end, name, [](const NamedCharacterReference& entry, std::string_view key) {
            return entry.name < key;
        });
    if (it == end || it->name != name) return nullptr;
    return it;
}

std::optional<std::uint32_t> numeric_reference_replacement(std::uint32_t value) noexcept {
    if (value < 0x80 || value > 0x9F) return std::nullopt;
    std::uint16_t replacement = kC1Replacements[value - 0x80];
    if (replacement == 0) return std::nullopt;
    return replacement;
}

bool is_plain_html_text(std::string_view text) noexcept {
    // Three scans with memchr beat one byte loop: most text, and every long data URI, has none.
    return text.find('&') == std::string_view::npos && text.find('\r') == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

void append_normalized_html_text(std::string& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\0') continue;
        out.append(text.substr(start, i - start));
        if (c == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.append("\xEF\xBF\xBD");
        }
        start = i + 1;
    }
    out.append(text.substr(start));
}

std::string normalize_html_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_normalized_html_text(out, text);
    return out;
}

void append_decoded_character_references(std::string& out, std::string_view text, bool in_attribute) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* found = std::memchr(text.data() + pos, '&', text.size() - pos);
        std::size_t amp = found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        append_normalized_html_text(out, text.substr(pos, amp - pos));
        if (amp == text.size()) break;
        if (std::optional<std::size_t> next = decode_one(out, text, amp, in_attribute)) {
            pos = *next;
        } else {
            out.push_back('&');
            pos = amp + 1;
        }
    }
}

std::string decode_character_references(std::string_view text, bool in_attribute) {
    std::string out;
    out.reserve(text.size());
    append_decoded_character_references(out, text, in_attribute);
    return out;
}

}  // namespace qm::html
