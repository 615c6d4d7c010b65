#pragma once
// The footnote area at the bottom of a frame: how high a list of footnotes stands, which of them
// fit under the area's height limit, and how they are laid out.
//
// The first entry of a list speaks for the area: its separator rule (drawn when `draw_rule` is
// set and the thickness is above 0), the gap under the rule, and the height limit. Below the
// rule, a block footnote takes a line of its own at the full width; a run of consecutive inline
// footnotes shares one line, each as wide as it reports, the line as high as its tallest.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "layout/footnote_entry.h"

namespace qm::paginate {

using canvas::Canvas;
using canvas::Pt;
using layout::FootnoteEntry;

// The area's height for these entries at `width`: rule thickness and gap of the first entry,
// then the lines. Each body is wrapped at (width, unbounded); negative heights count as 0.
[[nodiscard]] Pt stacked_footnotes_height(const std::vector<FootnoteEntry>& entries, Pt width);

struct FootnoteSelection {
    std::vector<FootnoteEntry> placed;
    std::vector<FootnoteEntry> deferred;
};

// Whether the first entry may stand past the room when it has no cut that fits.
enum class FirstFootnote : std::uint8_t { Always, WithinRoom };

// Divides the entries into those placed in this frame and those carried on. An entry is placed
// while the area with it stays within the limit, or when it must stay with its call; the first
// one refused and all after it are deferred, each with its limit cleared. The limit is the
// room for notes, and the first entry's height limit when it has one. A first entry that does
// not fit is cut at the limit when its body can be cut, the rest carried on; one that cannot be
// cut is placed whole when `first` is Always and there is no height limit, so that notes carried
// on from page to page always advance.
[[nodiscard]] FootnoteSelection select_frame_footnotes(std::vector<FootnoteEntry> entries,
                                                       Pt width, Pt frame_room,
                                                       FirstFootnote first = FirstFootnote::Always);

// Draws the rule and the entries with their top-left corner at (x, top), `width` wide.
void draw_footnote_entries(const std::vector<FootnoteEntry>& entries, Canvas& canvas, Pt x,
                           Pt top, Pt width);

}  // namespace qm::paginate
