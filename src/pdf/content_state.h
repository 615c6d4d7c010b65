#pragma once
// The state of one pass of the content-stream interpreter over one command list. Shared by the
// writer's source files that implement the command kinds; none of it outlives the pass.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/artifact_depth.h"
#include "canvas/paint_values.h"
#include "canvas/pt.h"
#include "pdf/pdf_color.h"
#include "pdf/pdf_document_writer.h"

namespace qm::pdf {

struct SavedTextState {
    std::string font_name;
    canvas::I32F32 font_size;
    canvas::Color fill;
};

struct ContentState {
    std::string content;
    std::string font_name;
    canvas::I32F32 font_size;
    canvas::Color fill;
    ColorOperatorMemo colors;
    std::vector<SavedTextState> saved;
    // The page or form whose content this is, and where its top left corner lies on the page
    // (known for forms drawn unscaled that hold filtered groups).
    canvas::Pt page_width, page_height;
    canvas::Pt origin_x, origin_y;
    std::uint32_t page_index = 0;
    bool tagged = false;
    bool artifact_open = false;
    std::vector<std::uint32_t> open_tags;
    // The tagged form this content belongs to; none for a page's own content.
    std::optional<TaggedFormStream> form_stream;
    // Only the text is written, invisible, with its tags: the drawing itself was placed as an image.
    bool text_only = false;
    std::uint32_t suppressed_tags = 0;
    // The artifacts and optional-content groups the commands opened.
    canvas::ArtifactDepth artifacts;
    std::span<const CompiledTextOverride> overrides;
    std::size_t override_cursor = 0;
    const CompiledTextOverride* active_override = nullptr;
    std::vector<CompiledTextSlot>* text_slot_sink = nullptr;
    // Set while a worker formats the page: what its text changes in the writer goes here.
    PdfDocumentWriter::DeferredText* deferred_text = nullptr;
    // Set while a tagged form's copy is recorded: its steps go here.
    std::vector<PdfDocumentWriter::TaggedCopyStep>* copy_steps = nullptr;
};

// Number helpers of content streams.
[[nodiscard]] std::string length_text(canvas::Pt length);
[[nodiscard]] std::string factor_text(float factor);
// An opacity in per-mille, rounded half away from zero and clamped to 0..1000 (NaN gives 0).
[[nodiscard]] std::uint16_t opacity_per_mille(float value);
// The text position of a run around its x: the four matrix factors before it ("" for Td),
// and " {y} Td\n" or " {y} Tm\n" after it.
[[nodiscard]] std::string text_matrix_factors(const TextPlacement& placement);
[[nodiscard]] std::string text_position_tail(const TextPlacement& placement, canvas::I32F32 font_size,
                                             canvas::Pt page_height);
// page_height - y on whole milli-points.
[[nodiscard]] std::string flipped_text(canvas::Pt page_height, canvas::Pt y);

}  // namespace qm::pdf
