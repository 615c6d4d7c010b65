#pragma once
// From SVG text to its drawing: the XML parse, the root svg element, the document's style
// sheets, gradient and id tables, the root transform that fits the drawing into the target
// size and the root style, then the element walk. SVG never reports an error: text that is not
// well-formed XML or has no svg element gives an empty drawing.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "svg/compile_context.h"
#include "svg/model.h"
#include "svg/scalars.h"
#include "svg/svg_fonts.h"

namespace qm::text {
struct ParagraphStyle;
}
namespace qm::trace {
class EventLog;
}

namespace qm::svg {

// What a caller hands the compile besides the text and the size.
struct SvgCompileOptions {
    // The text style of the HTML element that holds the drawing: the root style takes its
    // fonts (families, weight, style, synthesis) and its colour as the color property. Null
    // for SVG images.
    const text::ParagraphStyle* text_style = nullptr;
    SvgFonts fonts;
    SvgImageResolver resolve_image;
    SvgLimits limits;
    // Where a drawing cut short by the work budget is reported ("jit.known_loss").
    trace::EventLog* known_loss_log = nullptr;
    std::optional<std::size_t> doc_id;
};

[[nodiscard]] std::vector<SvgNode> parse_svg_document(std::string_view text, canvas::Pt width, canvas::Pt height,
                                                      const SvgCompileOptions& options = {});

// The viewBox-to-viewport matrix for a viewport of width x height at (0, 0) by a
// preserveAspectRatio text (default "xMidYMid meet"); the identity without a view box.
[[nodiscard]] Matrix resolve_preserve_aspect_ratio(std::optional<ViewBox> view_box, float width, float height,
                                                   std::optional<std::string_view> preserve_aspect_ratio);

}  // namespace qm::svg
