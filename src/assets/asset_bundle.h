#pragma once
// Assets as the engine, bundles and Python's Asset objects hold them. An asset is copied whole
// whenever it moves between a bundle, an engine and an Asset object.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::assets {

// The numeric codes are part of the interface.
enum class AssetKind : std::uint8_t {
    Css = 0,
    Font = 1,
    Image = 2,
    Pdf = 3,
    Svg = 4,
    Other = 5,
};

struct Asset {
    std::string name;
    std::vector<std::uint8_t> data;
    std::optional<std::string> source;  // the path or URL it was loaded from
    bool trusted = false;
    AssetKind kind = AssetKind::Other;
};

// Ordered: the order of addition is kept.
struct AssetBundle {
    std::vector<Asset> assets;
};

}  // namespace qm::assets
