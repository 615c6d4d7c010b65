#pragma once
// The text runs a page list draws, each with the font name and size it is drawn in, found
// without writing anything: the writer shapes them ahead, on worker threads, and its content
// pass then finds them ready.

#include <span>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/pt.h"

namespace qm::pdf {

// The font size selected before any SetFontSize.
inline constexpr canvas::I32F32 kDefaultFontSize{12LL << 32};

struct DrawnTextRun {
    std::string_view font_name;
    canvas::I32F32 font_size;
    std::string_view text;
};

// Every DrawString and DrawStringTransformed of the pages in drawing order, fonts tracked as
// the content interpreter tracks them: saves and restores included, and each defined form's
// commands from a fresh state. The texts point into the pages.
[[nodiscard]] std::vector<DrawnTextRun> drawn_text_runs(std::span<const canvas::Page> pages);

}  // namespace qm::pdf
