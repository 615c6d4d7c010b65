#pragma once
// Reading the leading "major.minor" of an interpreter's version text, such as "3.12.1 (main, ...)".

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

struct MajorMinor {
    std::uint32_t major;
    std::uint32_t minor;
    friend bool operator==(const MajorMinor&, const MajorMinor&) = default;
};

// Splits at "." and parses the first two pieces as unsigned 32-bit decimals (an optional
// leading "+", then digits only, no overflow). Nothing when a piece is missing or malformed.
[[nodiscard]] std::optional<MajorMinor> parse_major_minor(std::string_view version_text) noexcept;

// Whether the version is at least major.minor.
[[nodiscard]] bool version_at_least(MajorMinor version, MajorMinor minimum) noexcept;

}  // namespace qm
