#include "text/unicode_tables.h"

#include <algorithm>
#include <iterator>

#include "base/utf8.h"

namespace qm::text {
namespace {

#include "text/unicode_bidi_class.inc"
#include "text/unicode_casing.inc"
#include "text/unicode_digits.inc"
#include "text/unicode_joining.inc"
#include "text/unicode_mirroring.inc"
#include "text/unicode_normalization.inc"
#include "text/unicode_spacing_marks.inc"

// The range of a sorted, non-overlapping table that holds c.
template <typename Range, std::size_t N>
const Range* find_range(const Range (&table)[N], char32_t c) noexcept {
    // Most text is ASCII or Latin, below every range of most tables.
    if (c < table[0].first) return nullptr;
    auto it = std::upper_bound(std::begin(table), std::end(table), c,
                               [](char32_t value, const Range& r) { return value < r.first; });
    if (it == std::begin(table)) return nullptr;
    --it;
    return c <= it->last ? &*it : nullptr;
}

template <std::size_t N>
const CaseMappingEntry* find_mapping(const CaseMappingEntry (&table)[N], char32_t c) noexcept {
    auto it = std::lower_bound(std::begin(table), std::end(table), c,
                               [](const CaseMappingEntry& e, char32_t value) { return e.character < value; });
    return it == std::end(table) || it->character != c ? nullptr : &*it;
}

template <std::size_t N, std::size_t M>
void append_mapped(std::string& out, char32_t c, const CaseMappingEntry (&table)[N], const char32_t (&chars)[M]) {
    const CaseMappingEntry* entry = find_mapping(table, c);
    if (entry == nullptr) {
        append_utf8(out, c);
        return;
    }
    for (std::size_t i = 0; i < entry->count; ++i) append_utf8(out, chars[entry->start + i]);
}

}  // namespace

std::uint8_t canonical_combining_class(char32_t c) noexcept {
    const auto* r = find_range(kCombiningClassRanges, c);
    return r ? r->combining_class : 0;
}

std::span<const char32_t> canonical_decomposition(char32_t c) noexcept {
    auto it = std::lower_bound(std::begin(kDecompositions), std::end(kDecompositions), c,
                               [](const DecompositionEntry& e, char32_t value) { return e.character < value; });
    if (it == std::end(kDecompositions) || it->character != c) return {};
    return std::span<const char32_t>(kDecompositionChars).subspan(it->start, it->count);
}

std::optional<char32_t> canonical_composition(char32_t first, char32_t second) noexcept {
    // Asked of every pair of a run: letters and digits never come second.
    static constexpr char32_t kSmallestSecond = [] {
        char32_t smallest = 0x1FFFFF;
        for (const CompositionEntry& e : kCompositions) smallest = std::min(smallest, static_cast<char32_t>(e.key & 0x1FFFFF));
        return smallest;
    }();
    if (second < kSmallestSecond || first > 0x1FFFFF || second > 0x1FFFFF) return std::nullopt;
    const std::uint64_t key = (std::uint64_t{first} << 21) + second;
    auto it = std::lower_bound(std::begin(kCompositions), std::end(kCompositions), key,
                               [](const CompositionEntry& e, std::uint64_t value) { return e.key < value; });
    if (it == std::end(kCompositions) || it->key != key) return std::nullopt;
    return it->composite;
}

JoiningType joining_type(char32_t c) noexcept {
    if (const auto* r = find_range(kJoiningTypeRanges, c)) return static_cast<JoiningType>(r->joining_type);
    return find_range(kMarkOrFormatRanges, c) ? JoiningType::Transparent : JoiningType::NonJoining;
}

std::optional<char32_t> bidi_mirroring_glyph(char32_t c) noexcept {
    auto it = std::lower_bound(std::begin(kMirrorPairs), std::end(kMirrorPairs), c,
                               [](const MirrorPair& p, char32_t value) { return p.character < value; });
    if (it == std::end(kMirrorPairs) || it->character != c) return std::nullopt;
    return it->mirror;
}

bool continues_cluster(char32_t c) noexcept {
    if (c < 0xAD) return false;
    return find_range(kMarkOrFormatRanges, c) != nullptr || find_range(kSpacingMarkRanges, c) != nullptr;
}

bool is_decimal_digit(char32_t c) noexcept { return find_range(kDecimalDigitRanges, c) != nullptr; }

std::uint8_t bidi_class_index(char32_t c) noexcept {
    const auto* r = find_range(kBidiClassRanges, c);
    return r ? r->bidi_class : 0;
}

void append_upper_case(std::string& out, char32_t c) { append_mapped(out, c, kUpperCaseMappings, kUpperCaseChars); }

void append_lower_case(std::string& out, char32_t c) { append_mapped(out, c, kLowerCaseMappings, kLowerCaseChars); }

bool is_lowercase(char32_t c) noexcept {
    if (c < 0x80) return c >= U'a' && c <= U'z';
    return find_range(kLowercaseRanges, c) != nullptr;
}

bool is_cased(char32_t c) noexcept { return find_range(kCasedRanges, c) != nullptr; }

bool is_uppercase(char32_t c) noexcept { return find_range(kUppercaseRanges, c) != nullptr; }

bool is_alphabetic(char32_t c) noexcept { return find_range(kAlphabeticRanges, c) != nullptr; }

bool is_case_ignorable(char32_t c) noexcept { return find_range(kCaseIgnorableRanges, c) != nullptr; }

UnicodeTableSizes unicode_table_sizes() noexcept {
    return {std::size(kCombiningClassRanges), std::size(kDecompositions), std::size(kDecompositionChars),
            std::size(kCompositions),        std::size(kJoiningTypeRanges), std::size(kMarkOrFormatRanges),
            std::size(kMirrorPairs),          std::size(kDecimalDigitRanges), std::size(kBidiClassRanges),
            std::size(kUpperCaseMappings),    std::size(kLowerCaseMappings),  std::size(kLowercaseRanges), std::size(kCasedRanges),
            std::size(kCaseIgnorableRanges), std::size(kSpacingMarkRanges)};
}

}  // namespace qm::text
