#include "text/line_cache.h"

#include <utility>

namespace qm::text {

void line_cache_insert(LineCacheEntries& entries, std::int64_t key, SharedLines lines) {
    entries.insert(key, std::move(lines));
}

SharedLines line_cache_find(const LineCacheEntries& entries, std::int64_t key) {
    const SharedLines* found = entries.find(key);
    return found ? *found : nullptr;
}

}  // namespace qm::text
