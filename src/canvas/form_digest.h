#pragma once
// Generated form ids end with a digest of the form's commands, so that two forms with one id
// are always the same drawing and every consumer may keep the first definition of an id.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"

namespace qm::canvas {

// FNV-1a 64 over the debug text of each command, a separator after each.
[[nodiscard]] std::uint64_t form_commands_digest(const std::vector<CanvasCommand>& commands);
// prefix + ":" + the digest as 16 lowercase hexadecimal digits.
[[nodiscard]] std::string form_id_with_digest(std::string_view prefix, const std::vector<CanvasCommand>& commands);

}  // namespace qm::canvas
