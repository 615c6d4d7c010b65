#pragma once
// Structural validation of ICC profiles (ICC.1, versions 2 and 4) meant as the destination
// profile of a PDF output intent. No tag is interpreted.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace qm::codec {

struct IccProfileInfo {
    std::string version;           // "{major}.{minor}.{revision}"
    std::string device_class;      // "mntr", "prtr", "scnr", "spac"
    std::string color_space;       // "GRAY", "RGB", "CMYK"
    std::string connection_space;  // "XYZ", "Lab"
    std::uint32_t tag_count = 0;
    std::uint8_t components = 0;
    friend bool operator==(const IccProfileInfo&, const IccProfileInfo&) = default;
};

[[nodiscard]] Result<IccProfileInfo, std::string> parse_icc_profile(std::span<const std::uint8_t> data);

}  // namespace qm::codec
