#include "base/version_text.h"

#include <limits>

namespace qm {

namespace {

std::optional<std::uint32_t> parse_u32(std::string_view piece) noexcept {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<MajorMinor> parse_major_minor(std::string_view text) noexcept {
    const std::size_t first_dot = text.find('.');
    if (first_dot == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(first_dot + 1);
    const auto major = parse_u32(text.substr(0, first_dot));
    const auto minor = parse_u32(rest.substr(0, rest.find('.')));
    if (!major || !minor) return std::nullopt;
    return MajorMinor{*major, *minor};
}

bool version_at_least(MajorMinor version, MajorMinor minimum) noexcept {
    return version.major > minimum.major || (version.major == minimum.major && version.minor >= minimum.minor);
}

}  // namespace qm
