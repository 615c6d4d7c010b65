#pragma once
// The asset table of a render, for the tests that run pipeline stages themselves.

#include <memory>
#include <span>

#include "assets/asset_table.h"

namespace qm::pipeline::test {

// The assets of a render without a bundle; local files are read from the file system.
inline std::shared_ptr<assets::AssetTable> no_bundle() {
    return std::make_shared<assets::AssetTable>(std::span<const assets::Asset>(), nullptr);
}

}  // namespace qm::pipeline::test
