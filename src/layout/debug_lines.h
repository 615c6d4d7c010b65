#pragma once
// Diagnostic lines of the layout kinds on standard error. Each switch is an environment
// variable that counts as set with any value, the empty one included; it is read once, on
// first use, so a draw never looks the environment up.

#include <string_view>

namespace qm::layout {

// QUILLMARK_SCROLL_DEBUG: the expanded-width wrapper's stretched draws.
bool scroll_debug_enabled();
// QUILLMARK_BASELINE_DEBUG: the baseline alignment of CSS line boxes.
bool baseline_debug_enabled();

// QUILLMARK_SPLIT_DEBUG: the block container's split and its fragmentation queries.
bool split_debug_enabled();
// Writes the line and a line feed to standard error.
void write_debug_line(std::string_view line);
// "true" or "false".
[[nodiscard]] const char* debug_bool(bool value);

}  // namespace qm::layout
