#pragma once
// Metrics of one upright character in a column of vertical text: how far it moves the pen along
// the column and the two shifts that place its glyph, from the run font's vertical metrics
// (vhea/vmtx) when it has them, else from its ascent and descent.

#include "canvas/pt.h"
#include "text/paragraph.h"

namespace qm::text {

struct UprightCharMetrics {
    canvas::Pt advance;       // along the column, at least 1 pt
    canvas::Pt origin_shift;  // vertical origin down to the baseline, less one em
    canvas::Pt center_shift;  // run font's centre line above the primary font's
    friend bool operator==(const UprightCharMetrics&, const UprightCharMetrics&) = default;
};

[[nodiscard]] UprightCharMetrics upright_char_metrics(const Paragraph& paragraph, char32_t c);

}  // namespace qm::text
