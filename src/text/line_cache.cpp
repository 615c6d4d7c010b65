#include "text/line_cache.h"

#include <utility>

namespace qm::text {

bool starts_after_word_break(std::string_view text, const ParagraphLine& first, const ParagraphLine& next) {
    if (next.source_start <= first.source_start) return false;
    const std::size_t before = next.source_start - first.source_start - 1;
    return before < text.size() && (text[before] == ' ' || text[before] == '\n');
}

void line_cache_insert(LineCacheEntries& entries, std::int64_t key, SharedLines lines) {
    entries.insert(key, std::move(lines));
}

SharedLines line_cache_find(const LineCacheEntries& entries, std::int64_t key) {
    const SharedLines* found = entries.find(key);
    return found ? *found : nullptr;
}

}  // namespace qm::text
