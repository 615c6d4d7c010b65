#include "base/hex_text.h"

namespace qm {

std::string hex16(std::uint64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kHex[value & 0xF];
        value >>= 4;
    }
    return out;
}

std::string hex_trimmed(std::uint64_t value) {
    std::string out = hex16(value);
    const std::size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : out.substr(first);
}

}  // namespace qm
