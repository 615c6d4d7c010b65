#pragma once
// The engine the end-to-end benchmarks render with: default options and the DejaVu fonts.

#include <utility>

#include "engine/engine_build.h"

namespace qm::bench {

[[nodiscard]] inline const engine::PdfEngine& dejavu_engine() {
    static const engine::PdfEngine built = [] {
        engine::EngineOptions options;
        options.font_dirs = {"/usr/share/fonts/truetype/dejavu"};
        return std::move(engine::new_pdf_engine(std::move(options))).value();
    }();
    return built;
}

}  // namespace qm::bench
