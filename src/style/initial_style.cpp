// The initial values of the computed style.

#include <string>

#include "base/numeric.h"
#include "canvas/pt.h"
#include "css/value_border.h"
#include "style/computed_style.h"

namespace qm::style {

CssLength zero_length() { return CssLength::absolute(Pt{}); }

LengthSides zero_sides() { return {zero_length(), zero_length(), zero_length(), zero_length()}; }

LengthSides initial_border_widths() {
    const CssLength medium = CssLength::absolute(canvas::pt_from_f32(css::kMediumBorderPt));
    return {medium, medium, medium, medium};
}

LengthPair zero_pair() { return {zero_length(), zero_length()}; }

CornerRadiusLengths zero_radii() {
    CornerRadiusLengths radii;
    radii.fill(zero_length());
    return radii;
}

CssLength initial_outline_width() {
    return CssLength::absolute(Pt::from_raw(kInitialOutlineWidthRaw));
}

BackgroundPosition centered_position() {
    PositionComponent center{PositionComponent::Kind::Center, CssLength::percent(0.5f)};
    return BackgroundPosition{center, center};
}

SharedString default_font_name() {
    // Every default style of every thread holds it.
    static const std::string kText("Helvetica");
    return SharedString::lasting(kText);
}

// The initial lists below are copied with every style record: each thread holds its own, so
// that threads styling at once write no holder count that the others write too.
Cow<SharedStringList> initial_font_families() {
    thread_local const Cow<SharedStringList> kFamilies(SharedStringList{default_font_name()});
    return kFamilies;
}

Cow<FontFaceCache> initial_font_face_cache() {
    thread_local const Cow<FontFaceCache> kCache(FontFaceCache::empty_for(1));
    return kCache;
}

// The marks of the default language: double quotation marks outside, single ones within.
std::vector<QuotePair> initial_quotes() { return {QuotePair{"\u201c", "\u201d"}, QuotePair{"\u2018", "\u2019"}}; }

Cow<QuotePairList> shared_initial_quotes() {
    thread_local const Cow<QuotePairList> kQuotes(initial_quotes());
    return kQuotes;
}

ComputedStyle root_computed_style(I32F32 default_font_size) {
    ComputedStyle style;
    style.font_size = default_font_size;
    style.root_font_size = default_font_size;
    // 1.2 times the default size, on the milli-point grid like every other length.
    style.root_line_height =
        canvas::pt_mul_div(Pt{default_font_size}, 6, 5).value;
    return style;
}

}  // namespace qm::style
