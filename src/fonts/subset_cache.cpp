#include "fonts/subset_cache.h"

#include "base/fnv1a.h"
#include "base/numeric.h"

namespace qm::fonts {
namespace {

template <typename S>
std::uint32_t data_weight(const S& s) {
    std::uint32_t w = saturating_u32(s.font_data.size());
    if (s.compressed_data) w = saturating_add(w, saturating_u32(s.compressed_data->size()));
    return w;
}

}  // namespace

std::size_t SubsetKeyHash::operator()(const SubsetKey& key) const noexcept {
    Fnv1a64 hash;
    for (std::uint8_t b : key.face_digest) hash.update_byte(b);
    for (std::uint16_t g : key.glyph_ids) {
        hash.update_byte(static_cast<std::uint8_t>(g >> 8));
        hash.update_byte(static_cast<std::uint8_t>(g));
    }
    return static_cast<std::size_t>(hash.digest());
}

std::uint32_t subset_entry_weight(const SubsetCacheEntry& entry) {
    if (auto tt = std::get_if<std::shared_ptr<const TrueTypeSubset>>(&entry)) return data_weight(**tt);
    if (auto cff = std::get_if<std::shared_ptr<const CffSubset>>(&entry)) {
        const std::uint64_t map_weight = std::uint64_t{4} * (*cff)->glyph_map.size();
        return saturating_add(data_weight(**cff), saturating_u32(map_weight));
    }
    return 0;
}

std::optional<SubsetCacheEntry> SubsetCache::lookup(const SubsetKey& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void SubsetCache::insert(const SubsetKey& key, SubsetCacheEntry entry) {
    if (entries_.contains(key)) return;
    total_weight_ = saturating_add(total_weight_, subset_entry_weight(entry));
    order_.push_back(key);
    entries_.emplace(key, std::move(entry));
    while ((entries_.size() > kSubsetCacheMaxEntries || total_weight_ > kSubsetCacheMaxWeight) && !order_.empty()) {
        auto it = entries_.find(order_.front());
        order_.pop_front();
        if (it == entries_.end()) continue;
        const std::uint32_t w = subset_entry_weight(it->second);
        total_weight_ = w > total_weight_ ? 0 : total_weight_ - w;
        entries_.erase(it);
    }
}

}  // namespace qm::fonts
