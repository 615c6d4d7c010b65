#pragma once
// CSS text-shadow: copies of a run painted beneath it, last shadow first. An unblurred copy is
// drawn straight onto the canvas; a blurred one is drawn into a form of its own, defined on the
// page and placed through a filtered draw that carries a Gaussian blur.

#include <string>
#include <string_view>

#include "canvas/canvas.h"
#include "css/value_types.h"
#include "text/paragraph.h"

namespace qm::text {

// Keywords and bare percentages give 0; percentages inside calc() are of the font size.
[[nodiscard]] canvas::Pt resolve_shadow_length(const CssLength& length, canvas::Pt font_size,
                                               canvas::Pt root_font_size);

// x and y are those of the run's text (y the top of the em box); width is the run's width.
void draw_text_shadows(canvas::Canvas& canvas, const Paragraph& paragraph, canvas::Pt x, canvas::Pt y,
                       std::string_view text, canvas::Pt width);

// One copy of the run in a colour and opacity, inside a save/restore pair.
void draw_bidi_line(canvas::Canvas& canvas, const Paragraph& paragraph, canvas::Pt x, canvas::Pt y,
                    std::string_view text, canvas::Pt width, canvas::Color color, float alpha);

// "text-shadow:{commands on the page}:{x}:{y}:{digest}", x and y in whole milli-points and the
// digest taken over the form's commands, so equal positions on two pages never share a form.
[[nodiscard]] std::string text_shadow_form_id(std::size_t command_count, canvas::Pt x, canvas::Pt y,
                                              const std::vector<canvas::CanvasCommand>& commands);

}  // namespace qm::text
