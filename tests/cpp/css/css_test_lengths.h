#pragma once
// Lengths as the value parser tests write them: points, CSS pixels, percentages and length texts.

#include <cstdint>

#include "canvas/pt.h"
#include "css/value_length.h"

namespace qm::css::value_test {

inline Pt pt(float points) { return canvas::pt_from_f32(points); }
inline Pt milli(std::int64_t millipoints) { return canvas::pt_from_milli(millipoints); }
inline CssLength px(float css_pixels) { return CssLength::absolute(pt(css_pixels * canvas::kPointsPerCssPixel)); }
inline CssLength pct(float fraction) { return CssLength::percent(fraction); }
inline CssLength len(const char* text) { return parse_css_length(text).value(); }
inline const CssLength kAuto = CssLength::keyword(CssLength::Kind::Auto);

}  // namespace qm::css::value_test
