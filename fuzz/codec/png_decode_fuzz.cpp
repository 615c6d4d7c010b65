// PNG files: a decoded image or an ImageError, never a crash, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/image_decode.h"
#include "codec/png_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)qm::codec::read_png_header(bytes);
    (void)qm::codec::decode_raster_image(bytes, qm::codec::ImageKind::Png);
    return 0;
}
