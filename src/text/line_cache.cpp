#include "text/line_cache.h"

#include <utility>

namespace qm::text {

bool word_break_before(std::string_view text, std::size_t at) {
    return at > 0 && at <= text.size() && (text[at - 1] == ' ' || text[at - 1] == '\n');
}

bool starts_after_word_break(std::string_view text, const ParagraphLine& first, const ParagraphLine& next) {
    return next.source_start > first.source_start && word_break_before(text, next.source_start - first.source_start);
}

void line_cache_insert(LineCacheEntries& entries, std::int64_t key, SharedLines lines) {
    entries.insert(key, std::move(lines));
}

SharedLines line_cache_find(const LineCacheEntries& entries, std::int64_t key) {
    const SharedLines* found = entries.find(key);
    return found ? *found : nullptr;
}

}  // namespace qm::text
