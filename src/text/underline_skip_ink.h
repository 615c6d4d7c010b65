#pragma once
// Underline skip-ink: the gaps an underline leaves where glyph ink crosses its band (with a
// margin), measured across the line's font runs with the synthetic bold and slant the glyph
// painter uses, and the even-odd clip that cuts them out.

#include <optional>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "text/decoration_gaps.h"
#include "text/paragraph_style.h"
#include "text/resolved_fonts.h"

namespace qm::text {

// c_ul: the underline's centre below the baseline; t_ul: its thickness. Sorted, merged gaps
// within 0..width, empty when skip-ink does not apply.
[[nodiscard]] std::vector<DecorationGap> measure_underline_ink_gaps(const fonts::FontRegistry* registry,
                                                                    const ParagraphStyle& style,
                                                                    const ResolvedFonts& fonts,
                                                                    std::optional<std::string_view> text,
                                                                    canvas::Pt width, canvas::Pt c_ul, canvas::Pt t_ul);
// y_ul: the underline's centre; h: half its thickness.
void clip_underline_gaps(canvas::Canvas& canvas, canvas::Pt x, canvas::Pt y_ul, canvas::Pt width, canvas::Pt h,
                         const std::vector<DecorationGap>& gaps);

}  // namespace qm::text
