#pragma once
// The font-relative measures behind the CSS ex, ch and cap units: x-height, the advance of
// "0" and the cap height of a registered face at a size.

#include <optional>
#include <string_view>

#include "canvas/pt.h"
#include "fonts/registry.h"

namespace qm::fonts {

struct FontRelativeMetrics {
    canvas::Pt x_height;
    canvas::Pt zero_advance;
    canvas::Pt cap_height;
};

[[nodiscard]] std::optional<FontRelativeMetrics> font_relative_unit_metrics(const FontRegistry& registry,
                                                                            std::string_view family,
                                                                            canvas::Pt size);

}  // namespace qm::fonts
