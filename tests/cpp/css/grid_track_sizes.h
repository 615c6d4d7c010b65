#pragma once
// Grid track breadths and sizes as the grid value tests write them, lengths in CSS pixels.

#include "css/value_grid.h"
#include "css_test_lengths.h"

namespace qm::css::grid_test {

inline TrackBreadth keyword_breadth(TrackBreadth::Kind kind) {
    return TrackBreadth{kind, CssLength::keyword(CssLength::Kind::Auto), 0};
}
inline TrackBreadth length_breadth(float css_pixels) {
    return TrackBreadth{TrackBreadth::Kind::Length, value_test::px(css_pixels), 0};
}
inline TrackBreadth fr(float f) { return TrackBreadth{TrackBreadth::Kind::Flex, CssLength::keyword(CssLength::Kind::Auto), f}; }
inline GridTrackSize fixed(float css_pixels) { return GridTrackSize{length_breadth(css_pixels), length_breadth(css_pixels)}; }
inline GridTrackSize flex(float f) { return GridTrackSize{keyword_breadth(TrackBreadth::Kind::Auto), fr(f)}; }
inline const GridTrackSize kAutoTrack{keyword_breadth(TrackBreadth::Kind::Auto), keyword_breadth(TrackBreadth::Kind::Auto)};

}  // namespace qm::css::grid_test
