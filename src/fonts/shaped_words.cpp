#include "fonts/shaped_words.h"

#include <functional>

#include "base/spin_wait.h"
#include "fonts/face_tables.h"
#include "fonts/registry.h"

namespace qm::fonts {

ShapedWordProbe::ShapedWordProbe(std::string_view word, std::uint32_t face) noexcept
    : text(word), face_index(face) {
    // The standard string hash takes eight bytes a step; the face's share reaches the high bits,
    // which pick the shard.
    constexpr std::uint64_t kFaceMix = 0x9E3779B97F4A7C15ull;
    hash = std::hash<std::string_view>{}(word) ^ static_cast<std::size_t>((std::uint64_t{face} + 1) * kFaceMix);
}

std::size_t ShapedWordKeyHash::operator()(const ShapedWordProbe& probe) const noexcept { return probe.hash; }

std::size_t ShapedWordKeyHash::operator()(const ShapedWordKey& key) const noexcept {
    return (*this)(ShapedWordProbe{key.text, key.face_index});
}

ShapedWordCache::Shard& ShapedWordCache::shard_of(const ShapedWordProbe& probe) const {
    // The high bits, which the buckets of a shard's map hardly depend on.
    return shards_[(probe.hash >> 56) % kShapedWordCacheShards];
}

SharedShapedRun ShapedWordCache::find(const ShapedWordProbe& probe) const {
    const Shard& shard = shard_of(probe);
    const auto lock = lock_spinning(shard.lock);
    auto it = shard.runs.find(probe);
    return it == shard.runs.end() ? nullptr : it->second;
}

void ShapedWordCache::keep(const ShapedWordProbe& probe, SharedShapedRun run) {
    Shard& shard = shard_of(probe);
    const auto lock = lock_spinning(shard.lock);
    const auto [kept, inserted] =
        shard.runs.emplace(ShapedWordKey{std::string(probe.text), probe.face_index}, std::move(run));
    if (!inserted) return;
    shard.order.push_back(&kept->first);
    while (shard.runs.size() > kShapedWordCacheLimit / kShapedWordCacheShards && !shard.order.empty()) {
        shard.runs.erase(shard.runs.find(*shard.order.front()));
        shard.order.pop_front();
    }
}

bool ShapedWordCache::contains(const ShapedWordKey& key) const {
    return find(ShapedWordProbe{key.text, key.face_index}) != nullptr;
}

std::size_t ShapedWordCache::size() const {
    std::size_t count = 0;
    for (const Shard& shard : shards_) {
        const auto lock = lock_spinning(shard.lock);
        count += shard.runs.size();
    }
    return count;
}

SharedShapedRun shape_registered_text(const FontRegistry& registry, std::uint32_t face_index,
                                      std::string_view text_with_markers) {
    const FaceTables* face = face_index < registry.faces.size() ? registry.faces[face_index].tables() : nullptr;
    if (face == nullptr || !registry.shape_text_run) return std::make_shared<const std::optional<ShapedRun>>();
    const bool cacheable = text_with_markers.size() <= kShapedWordMaxBytes;
    const ShapedWordProbe probe{text_with_markers, face_index};
    if (cacheable)
        if (SharedShapedRun kept = registry.shaped_words.find(probe)) return kept;
    auto run = std::make_shared<const std::optional<ShapedRun>>(registry.shape_text_run(*face, text_with_markers));
    if (cacheable) registry.shaped_words.keep(probe, run);
    return run;
}

std::optional<std::vector<ShapedLineWord>> shape_registered_line_words(const FontRegistry& registry,
                                                                       const FontFaceEntry& face,
                                                                       std::string_view text_with_markers) {
    const FaceTables* tables = face.tables();
    if (tables == nullptr || !registry.shape_text_run || !registry.shape_line_words) return std::nullopt;
    const std::less<const FontFaceEntry*> before;
    const FontFaceEntry* first = registry.faces.data();
    if (before(&face, first) || !before(&face, first + registry.faces.size())) return std::nullopt;
    const auto face_index = static_cast<std::uint32_t>(&face - first);
    return registry.shape_line_words(*tables, text_with_markers, [&](std::string_view word) {
        return shape_registered_text(registry, face_index, word);
    });
}

std::optional<ShapedRun> join_line_words(const std::vector<ShapedLineWord>& words, std::uint16_t units_per_em) {
    for (const ShapedLineWord& word : words)
        if (!word.run || !*word.run) return std::nullopt;
    if (words.size() == 1) return **words.front().run;
    ShapedRun line;
    line.units_per_em = units_per_em;
    for (const ShapedLineWord& word : words) {
        const ShapedRun& run = **word.run;
        for (ShapedGlyph glyph : run.glyphs) {
            glyph.cluster += static_cast<std::uint32_t>(word.offset);
            line.glyphs.push_back(glyph);
        }
        line.work.input_records += run.work.input_records;
        line.work.peak_records += run.work.peak_records;
        line.work.applications += run.work.applications;
    }
    return line;
}

std::optional<ShapedRun> shape_registered_line(const FontRegistry& registry, const FontFaceEntry& face,
                                               std::string_view text_with_markers) {
    const FaceTables* tables = face.tables();
    if (tables == nullptr || !registry.shape_text_run) return std::nullopt;
    if (auto words = shape_registered_line_words(registry, face, text_with_markers))
        return join_line_words(*words, tables->units_per_em);
    return registry.shape_text_run(*tables, text_with_markers);
}

SharedShapedRun find_shaped_text(const FontRegistry& registry, const FontFaceEntry& face,
                                 std::string_view text_with_markers) {
    const std::less<const FontFaceEntry*> before;
    const FontFaceEntry* first = registry.faces.data();
    if (before(&face, first) || !before(&face, first + registry.faces.size())) return nullptr;
    if (text_with_markers.size() > kShapedWordMaxBytes) return nullptr;
    return registry.shaped_words.find(ShapedWordProbe{text_with_markers, static_cast<std::uint32_t>(&face - first)});
}

}  // namespace qm::fonts
