#include "text/line_cache.h"

#include <algorithm>
#include <utility>

namespace qm::text {

void line_cache_insert(LineCacheEntries& entries, std::int64_t key, SharedLines lines) {
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const LineCacheEntry& e) { return e.key == key; });
    if (same != entries.end()) entries.erase(same);
    const bool full = entries.size() >= kLineCacheCapacity;
    entries.push_back(LineCacheEntry{key, std::move(lines)});
    if (full) entries.erase(entries.begin());
}

SharedLines line_cache_find(const LineCacheEntries& entries, std::int64_t key) {
    for (const LineCacheEntry& e : entries)
        if (e.key == key) return e.lines;
    return nullptr;
}

}  // namespace qm::text
