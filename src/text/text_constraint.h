#pragma once
// The text-constraint marker of prototype renders of compiled documents: for each drawn line,
// a Meta "qm.compile.text.constraint" with the line's position, widths, spacing, pixel mode and
// alignment, so a later binding can tell whether substituted text still fits. Recorded only
// while the thread records constraints; the available width is the thread's compile text
// constraint when an inline block set one.

#include <cstdint>
#include <optional>

#include "canvas/canvas.h"

namespace qm::text {

inline constexpr std::string_view kTextConstraintKey = "qm.compile.text.constraint";

// Turns constraint recording on for the thread while it lives; the previous state comes back.
class TextConstraintRecording {
public:
    TextConstraintRecording();
    ~TextConstraintRecording();
    TextConstraintRecording(const TextConstraintRecording&) = delete;
    TextConstraintRecording& operator=(const TextConstraintRecording&) = delete;

private:
    bool previous_;
};

// Sets the thread's compile text constraint (at least 0) while it lives; the previous value
// comes back on every way out.
class TextConstraintScope {
public:
    explicit TextConstraintScope(canvas::Pt constraint);
    ~TextConstraintScope();
    TextConstraintScope(const TextConstraintScope&) = delete;
    TextConstraintScope& operator=(const TextConstraintScope&) = delete;

private:
    std::optional<canvas::Pt> previous_;
};

[[nodiscard]] std::optional<canvas::Pt> current_text_constraint();

// Nine fields joined by ':': line x, box width, aux length, available width, line width,
// letter and word spacing (whole milli-points), "1"/"0" for CSS-derived, and l/c/r/j.
void emit_text_constraint_meta(canvas::Canvas& canvas, canvas::Pt line_x, canvas::Pt box_width, canvas::Pt aux_length,
                               canvas::Pt line_width, canvas::Pt letter_spacing, canvas::Pt word_spacing,
                               bool css_derived, std::uint8_t alignment);

}  // namespace qm::text
