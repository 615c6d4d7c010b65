#pragma once
// The bytes of a text, for the tests that read and write files and encodings.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm::test {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace qm::test
