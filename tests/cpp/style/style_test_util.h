#pragma once
// Lengths and colour texts for the style tests.

#include <cstdint>
#include <optional>
#include <string>

#include "canvas/pt.h"
#include "css/value_length.h"
#include "style/value_texts.h"

namespace qm::style::testing {

// Whole points as a raw fixed-point value.
inline canvas::I32F32 points(std::int64_t whole) { return canvas::pt_from_milli(whole * 1000).value; }
inline canvas::Pt milli(std::int64_t m) { return canvas::pt_from_milli(m); }
// An absolute length of milli-points.
inline css::CssLength pt(std::int64_t m) { return css::CssLength::absolute(milli(m)); }
inline std::string hex(const std::optional<Color>& color) { return color ? hex_color_text(*color) : "none"; }

}  // namespace qm::style::testing
