#pragma once
// How each image source of a document resolves against the engine's registered bundle, and how
// the render would draw what it finds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_reference.h"
#include "engine/engine_build.h"

namespace qm::pipeline {

struct ImageSourceTrace {
    assets::AssetResolution resolution;  // without its bytes
    std::string_view content_kind;
    // The content kind, except that SVG is "rasterized_svg" when the engine draws it from a
    // raster image and "vector_svg" otherwise.
    std::string_view render_outcome;
    std::uint32_t reference_count = 0;  // saturates
};

// One entry per distinct "src" text of the document's img elements (kept exactly as written),
// in byte order of the text. Local files are read only as the engine's render reads them.
[[nodiscard]] std::vector<ImageSourceTrace> trace_image_sources(const engine::PdfEngine& engine,
                                                                std::string_view html);

}  // namespace qm::pipeline
