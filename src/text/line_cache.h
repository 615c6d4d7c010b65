#pragma once
// The laid-out lines of a paragraph for one width, and the paragraph's cache of the last four
// layouts keyed by the width in whole milli-points. Lines are immutable and shared: a hit hands
// out another reference, never a copy.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/recent_values.h"
#include "canvas/pt.h"
#include "text/guarded_cache.h"

namespace qm::text {

// How a line began.
enum class LineBreakKind : std::uint8_t { TextStart = 0, SoftWrap = 1, Forced = 2 };

struct ParagraphLine {
    std::string text;     // as placed, hyphenation string or ellipsis included
    // offset + the larger of width and the width the line was fitted by (no offset when it is
    // negative), at least 0
    canvas::Pt extent;
    canvas::Pt width;     // the measured width of text
    canvas::Pt offset;    // indent and initial-letter room; may be negative
    std::uint8_t after_forced_break = 0;  // 1 when the line follows a line feed
    std::uint8_t break_kind = 0;          // a LineBreakKind, or a value carried in from a split
    std::size_t source_start = 0;         // where the line starts in the paragraph's text
    friend bool operator==(const ParagraphLine&, const ParagraphLine&) = default;
};

// True when the character of `text` before `at` is a collapsed space or a line feed: a line that
// starts at `at` follows one that ends between two words.
[[nodiscard]] bool word_break_before(std::string_view text, std::size_t at);
// The same for `next`, of lines whose source starts count from where `first` (the view's first
// line) starts `text`.
[[nodiscard]] bool starts_after_word_break(std::string_view text, const ParagraphLine& first, const ParagraphLine& next);

// Never empty: an empty text has one empty line.
using ParagraphLines = std::vector<ParagraphLine>;
using SharedLines = std::shared_ptr<const ParagraphLines>;

inline constexpr std::size_t kLineCacheCapacity = 4;

// Keyed by the available width in whole milli-points.
using LineCacheEntries = RecentValues<std::int64_t, SharedLines, kLineCacheCapacity>;
using LineCache = GuardedCache<LineCacheEntries>;

// Stores lines under key (the caller holds the lock): an entry with the same key leaves first,
// and the oldest insertion leaves when a fifth entry arrives.
void line_cache_insert(LineCacheEntries& entries, std::int64_t key, SharedLines lines);
[[nodiscard]] SharedLines line_cache_find(const LineCacheEntries& entries, std::int64_t key);

}  // namespace qm::text
