#pragma once
// Widths of texts measured in one text style with one font registry, shared by everything set
// in that style: a long table repeats its words and numbers in cell after cell. The entries
// sit in shards, each behind its own lock, so that workers measuring rows side by side seldom
// wait for one another. A shard that fills up is emptied, which bounds the cache and only
// costs measuring again.

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "canvas/pt.h"

namespace qm::text {

inline constexpr std::size_t kSharedTextWidthShards = 8;
inline constexpr std::size_t kSharedTextWidthsPerShard = 2048;

class SharedTextWidths {
public:
    [[nodiscard]] std::optional<canvas::Pt> find(std::string_view text) const;
    // Keeps the first width stored under the text.
    void insert(std::string_view text, canvas::Pt width);

private:
    // Texts are hashed once: the hash picks the shard and is kept with the entry.
    struct Key {
        std::size_t hash = 0;
        std::string text;
    };
    struct Probe {
        std::size_t hash = 0;
        std::string_view text;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const Key& key) const noexcept { return key.hash; }
        std::size_t operator()(const Probe& probe) const noexcept { return probe.hash; }
    };
    struct KeyEqual {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const noexcept {
            return a.hash == b.hash && std::string_view(a.text) == std::string_view(b.text);
        }
    };
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<Key, canvas::Pt, KeyHash, KeyEqual> widths;
    };
    static Probe probe_of(std::string_view text) { return Probe{std::hash<std::string_view>{}(text), text}; }
    Shard& shard_of(const Probe& probe) const { return shards_[probe.hash % kSharedTextWidthShards]; }

    mutable std::array<Shard, kSharedTextWidthShards> shards_;
};

}  // namespace qm::text
