#pragma once
// The last stage before the render summary: the page layers of a render (watermark, header
// and footer) join the laid-out pages. Background lists go in front of each page's commands,
// overlay lists after them.

#include <optional>
#include <vector>

#include "canvas/display_list.h"

namespace qm::pipeline {

using CommandList = std::vector<canvas::CanvasCommand>;

// Per page, the commands drawn under and over the page's own; absent lists add nothing.
struct PageLayers {
    std::optional<std::vector<CommandList>> overlay;
    std::optional<std::vector<CommandList>> background;
};

// Puts each page's background list before its commands and appends its overlay list. A kind
// of layer whose list count differs from the page count is left out whole.
void merge_page_layers(canvas::Document& document, const PageLayers& layers);

}  // namespace qm::pipeline
