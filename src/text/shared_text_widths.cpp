#include "text/shared_text_widths.h"

namespace qm::text {

std::optional<canvas::Pt> SharedTextWidths::find(std::string_view text) const {
    const Probe probe = probe_of(text);
    const Shard& shard = shard_of(probe);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.widths.find(probe);
    if (it == shard.widths.end()) return std::nullopt;
    return it->second;
}

void SharedTextWidths::insert(std::string_view text, canvas::Pt width) {
    const Probe probe = probe_of(text);
    Shard& shard = shard_of(probe);
    std::lock_guard lock(shard.mutex);
    if (shard.widths.size() >= kSharedTextWidthsPerShard) shard.widths.clear();
    shard.widths.emplace(Key{probe.hash, std::string(text)}, width);
}

}  // namespace qm::text
