// zlib streams: a result or an InflateError, never a crash, whatever the bytes. The same bytes
// also go through the compressor, whose stream must inflate back to them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/panic.h"
#include "codec/deflate.h"
#include "codec/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)qm::codec::inflate_zlib(bytes, 1u << 20);
    (void)qm::codec::inflate_zlib(bytes, 16);

    const auto stream = qm::codec::zlib_compress_parallel(bytes, 64);
    auto back = qm::codec::inflate_zlib(stream, static_cast<std::uint32_t>(size));
    QM_VERIFY(back.is_ok());
    QM_VERIFY(back.value().size() == size && std::equal(bytes.begin(), bytes.end(), back.value().begin()));
    return 0;
}
