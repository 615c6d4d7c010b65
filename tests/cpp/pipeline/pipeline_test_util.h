#pragma once
// Engines and lengths for the pipeline tests.

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "canvas/pt.h"
#include "engine/engine_build.h"

namespace qm::pipeline::test {

inline canvas::Pt milli(std::int64_t m) { return canvas::pt_from_milli(m); }
inline canvas::Pt points(std::int64_t p) { return milli(p * 1000); }

inline engine::PdfEngine make_engine(engine::EngineOptions options = {}) {
    auto made = engine::new_pdf_engine(std::move(options));
    EXPECT_TRUE(made.is_ok());
    return std::move(made).value();
}

}  // namespace qm::pipeline::test
