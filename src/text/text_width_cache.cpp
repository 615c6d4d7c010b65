#include "text/text_width_cache.h"

#include <algorithm>

namespace qm::text {

void text_width_cache_insert(TextWidthEntries& entries, std::string_view text, canvas::Pt width) {
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const TextWidthEntry& e) { return e.text == text; });
    if (same != entries.end()) entries.erase(same);
    const bool full = entries.size() >= kTextWidthCacheCapacity;
    entries.push_back(TextWidthEntry{std::string(text), width});
    if (full) entries.erase(entries.begin());
}

std::optional<canvas::Pt> text_width_cache_find(const TextWidthEntries& entries, std::string_view text) {
    for (const TextWidthEntry& e : entries)
        if (e.text == text) return e.width;
    return std::nullopt;
}

}  // namespace qm::text
