// SVG path data through the reader: segments or none, never a crash or a hang. A reading that
// makes progress consumes at least one byte a segment, so the count is bounded by the size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "css/path_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // An arc gives at most five curves per command letter or argument group.
    if (qm::css::parse_svg_path_data(text).size() > 5 * size) std::abort();
    return 0;
}
