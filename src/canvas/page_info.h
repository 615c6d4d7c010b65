#pragma once
// Page geometry read back from the size and presentation markers of a page's command list.

#include <cstdint>
#include <span>

#include "canvas/pt.h"

namespace qm::canvas {

class CanvasCommand;
struct Page;

enum class PageOrientation : std::uint8_t { Upright = 0, RotateLeft = 1, RotateRight = 2 };

struct PageInfo {
    // The page size; never swapped by the orientation.
    Pt width;
    Pt height;
    // The media extent: the page plus twice the effective bleed, swapped when not upright.
    Pt media_width;
    Pt media_height;
    // The declared bleed, never negative, not raised to the effective bleed.
    Pt bleed;
    PageOrientation orientation = PageOrientation::Upright;
    bool crop_marks = false;
    bool cross_marks = false;
    friend constexpr bool operator==(const PageInfo&, const PageInfo&) = default;
};

// The largest page side a PDF file may declare: 14,400 default user space units (ISO 32000-1,
// Annex C.2).
inline constexpr std::int64_t kLargestPageSideMilli = 14'400'000;

// Printer's marks need room: with crop or cross marks the bleed is at least this.
inline constexpr std::int64_t kMarksMinBleedMilli = 6000;

// Reads the last valid size and presentation markers; total, allocates nothing.
PageInfo page_info_from_commands(std::span<const CanvasCommand> commands, Pt fallback_width,
                                 Pt fallback_height);
PageInfo page_info_from_commands(const Page& page, Pt fallback_width, Pt fallback_height);

// The bleed the media is built with: at least 6 pt when crop or cross marks are requested.
Pt effective_bleed(const PageInfo& info);

}  // namespace qm::canvas
