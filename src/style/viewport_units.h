#pragma once
// The viewport-unit rewrite applied to a declaration before it reaches its setter: every
// number with a viewport unit (vw, vh, vmin, vmax and their sv-, lv- and dv- forms) becomes an
// absolute length in points for the viewport given, so the setters never see a viewport unit.

#include <optional>
#include <string>
#include <string_view>

#include "canvas/pt.h"

namespace qm::style {

// The value with its viewport lengths written as points ("50vw" at 612 pt wide gives
// "306.000000pt"); nothing when the value holds no viewport unit name at all. Quoted strings
// and url() arguments are copied unchanged, and so is a number that follows a letter, a digit,
// "_" or "-".
[[nodiscard]] std::optional<std::string> rewrite_viewport_units(std::string_view value, canvas::Pt width,
                                                                canvas::Pt height);

}  // namespace qm::style
