#include "fonts/shaped_words.h"

#include <mutex>

#include "fonts/registry.h"

namespace qm::fonts {

std::size_t ShapedWordKeyHash::operator()(const ShapedWordKey& key) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(key.text);
    return h ^ (std::hash<std::uint32_t>{}(key.face_index) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

SharedShapedRun shape_registered_text(const FontRegistry& registry, std::uint32_t face_index,
                                      std::string_view text_with_markers) {
    if (face_index >= registry.faces.size() || !registry.shape_text_run)
        return std::make_shared<const std::optional<ShapedRun>>();
    const bool cacheable = text_with_markers.size() <= kShapedWordMaxBytes;
    ShapedWordKey key{std::string(cacheable ? text_with_markers : std::string_view()), face_index};
    if (cacheable) {
        std::lock_guard lock(registry.shaped_lock);
        auto it = registry.shaped_words.runs.find(key);
        if (it != registry.shaped_words.runs.end()) return it->second;
    }
    auto run = std::make_shared<const std::optional<ShapedRun>>(
        registry.shape_text_run(registry.faces[face_index].font_data, text_with_markers));
    if (!cacheable) return run;
    std::lock_guard lock(registry.shaped_lock);
    ShapedWordCache& cache = registry.shaped_words;
    if (cache.runs.contains(key)) return run;
    cache.order.push_back(key);
    cache.runs.emplace(std::move(key), run);
    while (cache.runs.size() > cache.limit && !cache.order.empty()) {
        cache.runs.erase(cache.order.front());
        cache.order.pop_front();
    }
    return run;
}

}  // namespace qm::fonts
