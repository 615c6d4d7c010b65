#pragma once
// Turning a text style's family list into the font names that measuring and drawing use: a
// registered face under the family's own name, else a standard-14 variant chosen by weight and
// slant; and the trace of why a run was drawn in another font than the one asked for.

#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/canvas.h"
#include "css/font_types.h"
#include "fonts/font_runs.h"
#include "fonts/registry.h"
#include "text/paragraph_style.h"
#include "text/resolved_fonts.h"

namespace qm::text {

// The registered family itself when the registry has it and its plain face fits; the name of the
// family's face that best fits the weight and slant when that is another face; a standard-14 name unchanged;
// otherwise the Times, Courier or Helvetica variant for the weight (bold from 700) and the
// slant (italic or oblique).
[[nodiscard]] fonts::SharedName resolve_font_variant_name(const fonts::FontRegistry* registry,
                                                          const SharedString& family, std::uint16_t weight,
                                                          css::FontStyle font_style);

// The primary and every fallback resolved as above, with the unicode-range of the @font-face
// rule behind each family (primary first); no range lists when no family has one.
[[nodiscard]] ResolvedFonts resolve_text_style_fonts(const fonts::FontRegistry& registry, const ParagraphStyle& style);

// The style's font name resolved as above: without a registry its standard-14 variant.
[[nodiscard]] fonts::SharedName primary_font_name(const fonts::FontRegistry* registry, const ParagraphStyle& style);

// Markers that precede a run drawn in another font than the one asked for.
inline constexpr std::string_view kRequestedFontMarker = "font.requested_name";
inline constexpr std::string_view kFallbackReasonMarker = "font.fallback_reason";

// Records kRequestedFontMarker and kFallbackReasonMarker unless the run font is both the
// requested and the primary font.
void record_font_fallback_reason(canvas::Canvas& canvas, const fonts::FontRegistry& registry,
                                 std::string_view requested, std::string_view run_font, std::string_view primary);

}  // namespace qm::text
