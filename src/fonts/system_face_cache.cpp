#include "fonts/system_face_cache.h"

#include <mutex>
#include <unordered_map>

#include "fonts/font_runs.h"
#include "fonts/registry.h"

namespace qm::fonts {
namespace {

struct SystemFaceCache {
    std::mutex lock;
    std::unordered_map<std::string, std::optional<SystemFontFile>> entries;
};

SystemFaceCache& system_face_cache() {
    static SystemFaceCache cache;
    return cache;
}

}  // namespace

std::optional<std::optional<SystemFontFile>> system_face_cache_lookup(const std::string& key) {
    SystemFaceCache& cache = system_face_cache();
    std::lock_guard guard(cache.lock);
    auto it = cache.entries.find(key);
    if (it == cache.entries.end()) return std::nullopt;
    return it->second;
}

void system_face_cache_insert(const std::string& key, std::optional<SystemFontFile> file) {
    SystemFaceCache& cache = system_face_cache();
    std::lock_guard guard(cache.lock);
    cache.entries.insert_or_assign(key, std::move(file));
}

std::optional<SystemFontFile> cached_system_font_file(std::string_view family) {
    const std::string key = normalize_font_family_key(family);
    if (key.empty()) return std::nullopt;
    if (auto cached = system_face_cache_lookup(key)) return std::move(*cached);
    std::optional<SystemFontFile> found = find_system_font_file(family);
    system_face_cache_insert(key, found);
    return found;
}

std::shared_ptr<const std::vector<std::uint8_t>> resolve_system_font_face(std::string_view family_list) {
    for (const std::string& family : parse_font_family_list(family_list)) {
        if (auto found = cached_system_font_file(family)) return found->font_data;
    }
    return nullptr;
}

}  // namespace qm::fonts
