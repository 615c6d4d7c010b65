#include "audit_contract/evidence_facts.h"

#include "base/decimal_text.h"

namespace qm::audit_contract {

std::optional<std::uint32_t> read_page_number(std::string_view text) noexcept {
    const std::optional<std::int64_t> number = parse_decimal_integer(text, 0, UINT32_MAX);
    if (!number) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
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
