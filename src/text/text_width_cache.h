#pragma once
// A paragraph's cache of measured text widths: at most 64 entries, oldest first, each keeping
// a copy of its text. A text stored again moves to the back; a lookup never reorders.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "text/guarded_cache.h"

namespace qm::text {

inline constexpr std::size_t kTextWidthCacheCapacity = 64;

// The text by value: most measured texts are words short enough to need no allocation of
// their own.
struct TextWidthEntry {
    std::string text;
    canvas::Pt width;
};

using TextWidthEntries = std::vector<TextWidthEntry>;
using TextWidthCache = GuardedCache<TextWidthEntries>;

// Stores the width under the text (the caller holds the cache's lock).
void text_width_cache_insert(TextWidthEntries& entries, std::string_view text, canvas::Pt width);
// The first entry from the front with exactly these bytes.
[[nodiscard]] std::optional<canvas::Pt> text_width_cache_find(const TextWidthEntries& entries, std::string_view text);

}  // namespace qm::text
