#pragma once
// Small byte helpers for the asset tests, and the private temporary directory of each test.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../base/bytes_of.h"
#include "../base/file_bytes.h"
#include "../base/temp_directory.h"
#include "assets/asset_bundle.h"

namespace qm::assets::test {

using qm::test::bytes_of;

// The bytes of a small CFF font fixture.
inline std::vector<std::uint8_t> small_cff_font() {
    return qm::test::file_bytes(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff.otf");
}

// A baseline JPEG header of 5 by 3 pixels: SOI and a SOF0 segment, enough for the size reader.
inline std::vector<std::uint8_t> jpeg_header_5x3() {
    return {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x03, 0x00, 0x05, 0x01, 0x01, 0x11, 0x00};
}

// The eight bytes that open every PNG file: no header follows, so no size can be read.
inline const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

inline Asset make_asset(std::string name, AssetKind kind, std::string_view data = "x",
                        std::optional<std::string> source = std::nullopt) {
    Asset asset;
    asset.name = std::move(name);
    asset.kind = kind;
    asset.data = bytes_of(data);
    asset.source = std::move(source);
    return asset;
}

using qm::test::Directory;

}  // namespace qm::assets::test
