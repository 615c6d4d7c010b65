#include "canvas/form_digest.h"

#include "base/fnv1a.h"
#include "canvas/debug_text.h"

namespace qm::canvas {

std::uint64_t form_commands_digest(const std::vector<CanvasCommand>& commands) {
    Fnv1a64 hash;
    std::string text;
    for (const auto& command : commands) {
        text.clear();
        append_debug_text(text, command);
        hash.update(text);
        hash.update_byte(0);
    }
    return hash.digest();
}

std::string form_id_with_digest(std::string_view prefix, const std::vector<CanvasCommand>& commands) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::uint64_t digest = form_commands_digest(commands);
    std::string out(prefix);
    out += ':';
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(digest >> shift) & 0xF];
    return out;
}

}  // namespace qm::canvas
