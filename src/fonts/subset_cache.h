#pragma once
// The results of font subsetting and the bounded first-in-first-out cache that holds them. Every
// registry has one (behind its subset lock) and the process has one more.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qm::fonts {

using FaceDigest = std::array<std::uint8_t, 32>;
using SubsetTag = std::array<char, 6>;

struct TrueTypeSubset {
    std::vector<std::uint8_t> font_data;
    std::optional<std::vector<std::uint8_t>> compressed_data;
    std::uint32_t glyph_count = 0;
    SubsetTag tag{};
};

struct CffSubset {
    std::vector<std::uint8_t> font_data;
    std::optional<std::vector<std::uint8_t>> compressed_data;
    std::uint16_t glyph_count = 0;
    std::map<std::uint16_t, std::uint16_t> glyph_map;
    SubsetTag tag{};
};

struct SubsetKey {
    std::vector<std::uint16_t> glyph_ids;  // ascending
    FaceDigest face_digest{};
    friend bool operator==(const SubsetKey&, const SubsetKey&) = default;
};

struct SubsetKeyHash {
    std::size_t operator()(const SubsetKey& key) const noexcept;
};

struct SubsetFailed {
    friend bool operator==(SubsetFailed, SubsetFailed) = default;
};

using SubsetCacheEntry =
    std::variant<std::shared_ptr<const TrueTypeSubset>, std::shared_ptr<const CffSubset>, SubsetFailed>;

constexpr std::size_t kSubsetCacheMaxEntries = 128;
constexpr std::uint32_t kSubsetCacheMaxWeight = 0x4000000;  // 64 MiB

[[nodiscard]] std::uint32_t subset_entry_weight(const SubsetCacheEntry& entry);

class SubsetCache {
public:
    [[nodiscard]] std::optional<SubsetCacheEntry> lookup(const SubsetKey& key) const;
    // The first entry for a key stays; afterwards the oldest insertions leave until the cache is
    // within its entry and weight limits.
    void insert(const SubsetKey& key, SubsetCacheEntry entry);
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] std::uint32_t total_weight() const noexcept { return total_weight_; }

private:
    std::deque<SubsetKey> order_;
    std::unordered_map<SubsetKey, SubsetCacheEntry, SubsetKeyHash> entries_;
    std::uint32_t total_weight_ = 0;
};

}  // namespace qm::fonts
