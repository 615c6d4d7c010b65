#pragma once
// The engine's cache of prepared stylesheets, keyed by the exact CSS text they were prepared
// from. It holds at most kCssCacheCapacity entries and forgets the oldest insertion first (a
// hit does not count as use). The lock is held only to look up and to insert, never while a
// stylesheet is prepared, so two threads may prepare the same text at once: the first insertion
// wins. A cache whose lock was abandoned by an exception is bypassed from then on.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qm::engine {

inline constexpr std::size_t kCssCacheCapacity = 32;

class CssCache {
public:
    // The entry's value is owned by the preparation that made it; the cache only shares it.
    using Value = std::shared_ptr<const void>;

    enum class Lookup : unsigned char { Hit, Miss, Bypassed };

    struct Found {
        Lookup outcome = Lookup::Miss;
        Value value;
    };

    [[nodiscard]] Found lookup(std::string_view css) const;
    // Keeps the entry already there, if any, and returns the value now cached under the key
    // (null when the cache is bypassed).
    Value insert(std::string_view css, Value value);

    [[nodiscard]] bool poisoned() const;
    [[nodiscard]] std::size_t size() const;

private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    // Holds the lock; poisons the cache when an exception unwinds through it.
    class Guard {
    public:
        explicit Guard(const CssCache& cache);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const CssCache& cache_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_lock_;
    };

    mutable std::mutex mutex_;
    mutable bool poisoned_ = false;
    std::unordered_map<std::string, Value, StringHash, std::equal_to<>> entries_;
    std::deque<std::string> insertion_order_;
};

}  // namespace qm::engine
