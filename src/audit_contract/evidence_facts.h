#pragma once
// Facts lifted out of evidence (key, value) pairs for report rows: the first non-blank value of
// a key, page numbers and comma lists. Blank means empty after trimming Unicode white space.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/keyword_text.h"

namespace qm::audit_contract {

[[nodiscard]] inline bool is_blank(std::string_view text) noexcept { return trim_white_space(text).empty(); }

// The location facts a row copies from evidence, in row order ("page" read as a number).
inline constexpr std::string_view kLocationFactKeys[] = {"dom_path", "page",  "component",   "role",        "tag",
                                                         "id",       "classes", "owner_label", "owner_source"};

// The first value keyed `key` that is not blank, searching the items in order and each item's
// pairs in order; copied as it stands.
template <typename Evidence>
[[nodiscard]] std::optional<std::string> first_fact(std::span<const Evidence> evidence, std::string_view key) {
    for (const Evidence& item : evidence) {
        for (const auto& [name, value] : item.values) {
            if (name == key && !is_blank(value)) return value;
        }
    }
    return std::nullopt;
}

// The first item's value of an optional member (selector, diagnostic reference) when that item
// has one; a blank one gives nothing and later items are not tried.
template <typename Evidence, typename Member>
[[nodiscard]] std::optional<std::string> first_present_member(std::span<const Evidence> evidence, Member member) {
    for (const Evidence& item : evidence) {
        const std::optional<std::string>& value = item.*member;
        if (!value) continue;
        if (is_blank(*value)) return std::nullopt;
        return *value;
    }
    return std::nullopt;
}

// Digits with an optional leading "+", nothing else, at most 4294967295.
[[nodiscard]] std::optional<std::uint32_t> read_page_number(std::string_view text) noexcept;

// One location fact of a row; "page" carries its number and is left out when its first
// non-blank value does not read as one.
struct LocationFact {
    std::string_view key;
    std::string value;
    std::optional<std::uint32_t> page;
};

template <typename Evidence>
[[nodiscard]] std::vector<LocationFact> location_facts(std::span<const Evidence> evidence) {
    std::vector<LocationFact> facts;
    for (std::string_view key : kLocationFactKeys) {
        std::optional<std::string> value = first_fact(evidence, key);
        if (!value) continue;
        std::optional<std::uint32_t> page;
        if (key == "page") {
            page = read_page_number(*value);
            if (!page) continue;
        }
        facts.push_back({key, std::move(*value), page});
    }
    return facts;
}

// The first non-blank value of the first key that has one.
template <typename Evidence>
[[nodiscard]] std::optional<std::string> first_fact_of(std::span<const Evidence> evidence, std::string_view key,
                                                       std::string_view fallback_key) {
    if (auto value = first_fact(evidence, key)) return value;
    return first_fact(evidence, fallback_key);
}

// Split at every comma, parts trimmed, empty parts dropped; nothing when no part remains.
[[nodiscard]] std::optional<std::vector<std::string>> split_comma_list(std::optional<std::string_view> text);

}  // namespace qm::audit_contract
