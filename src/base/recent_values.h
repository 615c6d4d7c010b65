#pragma once
// The values of the last few keys stored: a key stored again replaces its entry, and past the
// capacity the oldest entry leaves. Layout meets a handful of keys at a time (the content
// widths of facing pages), so a scan of a short vector beats a map.

#include <cstddef>
#include <utility>
#include <vector>

namespace qm {

template <typename Key, typename Value, std::size_t Capacity>
class RecentValues {
    static_assert(Capacity > 0);

public:
    [[nodiscard]] const Value* find(const Key& key) const {
        for (const auto& entry : entries_)
            if (entry.first == key) return &entry.second;
        return nullptr;
    }

    void insert(Key key, Value value) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == key) {
                entries_.erase(it);
                break;
            }
        }
        if (entries_.size() == Capacity) entries_.erase(entries_.begin());
        entries_.emplace_back(std::move(key), std::move(value));
    }

    // Forgets every entry and gives back the storage.
    void clear() {
        entries_.clear();
        entries_.shrink_to_fit();
    }

private:
    std::vector<std::pair<Key, Value>> entries_;
};

}  // namespace qm
