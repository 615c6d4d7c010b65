// JPEG files: a decoded image or an error, never a crash, whatever the bytes; also the
// header-only size probe and the signature dispatch.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/image_decode.h"
#include "codec/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)qm::codec::read_image_pixel_size(bytes);
    (void)qm::codec::decode_image_bytes(bytes);
    return 0;
}
