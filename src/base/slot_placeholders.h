#pragma once
// "{{name}}" placeholders in document text: the slots that compiled documents bind values to.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

inline constexpr std::size_t kMaxSlotNameBytes = 64;

struct SlotPlaceholder {
    std::size_t start = 0;  // at the first '{'
    std::size_t end = 0;    // after the last '}'
    std::string name;
};

// A slot name: 1 to 64 bytes, each an ASCII letter or digit, '-', '.' or '_'.
bool is_valid_slot_name(std::string_view name) noexcept;
// The placeholders of the text in order. A brace pair whose trimmed content is not a slot
// name is skipped, and the search goes on after its opening braces.
std::vector<SlotPlaceholder> find_slot_placeholders(std::string_view text);

}  // namespace qm
