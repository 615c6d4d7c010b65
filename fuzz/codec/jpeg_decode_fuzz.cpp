// JPEG files: a decoded image or an error, never a crash, whatever the bytes; also the
// header-only size probe and the signature dispatch. Images the headers declare larger than a
// small raster are checked against the pixel limit instead of decoded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "image_decode_checked.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qm::codec::fuzz::decode_checked(std::span<const std::uint8_t>(data, size), std::nullopt);
    return 0;
}
