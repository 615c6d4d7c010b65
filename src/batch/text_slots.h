#pragma once
// One record drawn from a compiled flow program: each patched text rebuilt with the record's
// values, checked against its line, and placed where its alignment puts it. A record the program
// cannot draw exactly is none, and is rendered for itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "batch/text_constraints.h"
#include "pdf/compiled_text.h"

namespace qm::batch {

// The text's width with letter spacing between its characters and word spacing at its spaces,
// never below 0.
[[nodiscard]] canvas::Pt compiled_text_width(canvas::Pt base, canvas::Pt letter_spacing, canvas::Pt word_spacing,
                                              std::string_view text);

// The constrained line's width once a text of `width` replaced `old_text` of `old_width`.
[[nodiscard]] canvas::Pt patched_line_width(const TextConstraint& constraint, canvas::Pt old_width, canvas::Pt width,
                                            std::string_view old_text, std::string_view text);

// Where the text starts on the constrained line once that line is `line` wide.
[[nodiscard]] canvas::Pt patched_text_x(const TextConstraint& constraint, canvas::Pt line);

// Which ASCII characters the patch's font covers, for TextPatch::ascii_covered.
[[nodiscard]] std::array<std::uint64_t, 2> slot_ascii_coverage(const fonts::FontRegistry& registry,
                                                               const TextPatch& patch);

// The replacement texts of each display page, in command order.
using PageOverrides = std::vector<std::vector<pdf::CompiledTextOverride>>;

[[nodiscard]] std::optional<PageOverrides> compile_text_slots(const CompiledFlowProgram& program,
                                                              const ValueList& values,
                                                              const fonts::FontRegistry& registry);

}  // namespace qm::batch
