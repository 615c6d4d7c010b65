#pragma once
// The last few layouts of a box, by the size they were made for (whole milli-points).
//
// One layout of a parent asks a child at more than one size (a measuring pass and the final
// width, min-content and max-content, a stretched pass), and with one kept layout each answer
// would push out the last: the child's subtree would be laid out again for every question, at
// every level of nesting. So a few are kept.
//
// What a box lays out while a balanced column search runs can differ from its layout outside
// it (balanced_search.h), and the fragments a search cut are measured and drawn from the
// layouts made during it. The latest layout is therefore found by its size alone, and the
// others only in the search, or outside any, that they were made in.

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/balanced_search.h"
#include "layout/flowable_records.h"

namespace qm::layout {

// A size asked for now, on this thread, with the search it is asked in (0 outside any).
struct LayoutCacheKey {
    std::int64_t width_milli = 0;
    std::int64_t height_milli = 0;
    std::uint64_t search = 0;
    friend bool operator==(const LayoutCacheKey&, const LayoutCacheKey&) = default;
};

[[nodiscard]] inline LayoutCacheKey layout_cache_key(std::int64_t width_milli, std::int64_t height_milli) {
    return LayoutCacheKey{width_milli, height_milli, running_balanced_search()};
}

// Not synchronised: the owner reads and stores under its own lock.
template <typename Layout>
class KeptLayouts {
public:
    // The layout kept for this size, or null.
    [[nodiscard]] std::shared_ptr<const Layout> find(std::int64_t width_milli, std::int64_t height_milli) const {
        if (entries_.empty()) return nullptr;
        const Entry& latest = entries_.back();
        if (latest.key.width_milli == width_milli && latest.key.height_milli == height_milli) return latest.layout;
        const LayoutCacheKey key = layout_cache_key(width_milli, height_milli);
        for (const Entry& entry : entries_)
            if (entry.key == key) return entry.layout;
        return nullptr;
    }

    void insert(std::int64_t width_milli, std::int64_t height_milli, std::shared_ptr<const Layout> layout) {
        const LayoutCacheKey key = layout_cache_key(width_milli, height_milli);
        std::erase_if(entries_, [&](const Entry& entry) { return entry.key == key; });
        if (entries_.size() == kKeptLayoutSizes) entries_.erase(entries_.begin());
        entries_.push_back(Entry{key, std::move(layout)});
    }

    // Forgets every layout and gives back the storage.
    void clear() {
        entries_.clear();
        entries_.shrink_to_fit();
    }

private:
    struct Entry {
        LayoutCacheKey key;
        std::shared_ptr<const Layout> layout;
    };
    // Oldest first.
    std::vector<Entry> entries_;
};

}  // namespace qm::layout
