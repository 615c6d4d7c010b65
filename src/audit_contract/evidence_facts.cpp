#include "audit_contract/evidence_facts.h"

namespace qm::audit_contract {

std::optional<std::uint32_t> read_page_number(std::string_view text) noexcept {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::vector<std::string>> split_comma_list(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::vector<std::string> parts;
    std::string_view rest = *text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = trim_white_space(rest.substr(0, comma));
        if (!part.empty()) parts.emplace_back(part);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

}  // namespace qm::audit_contract
