#pragma once
// Debug forms of the values in the flex split and draw lines: "[a, b]" lists, "Some(n)"/"None".

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "canvas/pt.h"

namespace qm::layout {

std::string debug_list(std::span<const std::uint32_t> values);
std::string debug_list(std::span<const canvas::Pt> values);
std::string debug_optional(std::optional<std::uint32_t> value);

}  // namespace qm::layout
