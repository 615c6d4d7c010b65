// PNG files: a decoded image or an ImageError, never a crash, whatever the bytes. Images the
// header declares larger than a small raster are checked against the pixel limit instead of
// decoded.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/png_decode.h"
#include "image_decode_checked.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)qm::codec::read_png_header(bytes);
    qm::codec::fuzz::decode_checked(bytes, qm::codec::ImageKind::Png);
    return 0;
}
