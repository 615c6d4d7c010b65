#pragma once
// The registry's cache of shaped words: one shaping per (face, feature markers, text), so a
// document that repeats its words shapes each once. Runs are shared read-only; failures are
// cached too, since the same face fails the same text again.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/shaped_run.h"

namespace qm::fonts {

struct FontFaceEntry;
struct FontRegistry;

struct ShapedWordKey {
    std::string text;  // with its leading feature markers, which carry the feature switches
    std::uint32_t face_index = 0;
    friend bool operator==(const ShapedWordKey&, const ShapedWordKey&) = default;
};

// A key as looked up, without copying its text. Its hash is worked out once: the shard and
// the shard's map both need it, and long lines are looked up too.
struct ShapedWordProbe {
    ShapedWordProbe(std::string_view word, std::uint32_t face) noexcept;
    std::string_view text;
    std::uint32_t face_index = 0;
    std::size_t hash = 0;
};

struct ShapedWordKeyHash {
    using is_transparent = void;
    std::size_t operator()(const ShapedWordKey& key) const noexcept;
    std::size_t operator()(const ShapedWordProbe& probe) const noexcept;
};

struct ShapedWordKeyEqual {
    using is_transparent = void;
    bool operator()(const ShapedWordKey& a, const ShapedWordKey& b) const noexcept { return a == b; }
    bool operator()(const ShapedWordProbe& a, const ShapedWordKey& b) const noexcept {
        return a.face_index == b.face_index && a.text == b.text;
    }
    bool operator()(const ShapedWordKey& a, const ShapedWordProbe& b) const noexcept { return (*this)(b, a); }
};

constexpr std::size_t kShapedWordCacheLimit = 20000;
// Texts longer than this are shaped but not kept: the cache is for words, not paragraphs.
constexpr std::size_t kShapedWordMaxBytes = 256;
// Every worker of a render looks words up here; one lock for all of them keeps them waiting on
// each other, so the keys are spread over shards by hash, each with its own lock and its share
// of the limit.
constexpr std::size_t kShapedWordCacheShards = 16;

class ShapedWordCache {
public:
    // The run kept for the key, or null.
    [[nodiscard]] SharedShapedRun find(const ShapedWordProbe& probe) const;
    // Keeps the run unless the key has one already; the oldest keys of the shard go past its
    // share of the limit.
    void keep(const ShapedWordProbe& probe, SharedShapedRun run);
    [[nodiscard]] bool contains(const ShapedWordKey& key) const;
    [[nodiscard]] std::size_t size() const;

private:
    struct Shard {
        mutable std::mutex lock;
        std::unordered_map<ShapedWordKey, SharedShapedRun, ShapedWordKeyHash, ShapedWordKeyEqual> runs;
        // The keys of `runs` from the oldest: a map's keys stay where they are until erased.
        std::deque<const ShapedWordKey*> order;
    };
    Shard& shard_of(const ShapedWordProbe& probe) const;

    mutable std::array<Shard, kShapedWordCacheShards> shards_;
};

// The run of the text in the registered face through the registry's shaping hook, from the
// cache when it was shaped before. Nothing inside when the face cannot shape the text or no
// hook is set.
[[nodiscard]] SharedShapedRun shape_registered_text(const FontRegistry& registry, std::uint32_t face_index,
                                                    std::string_view text_with_markers);

// The words of a line of the registered face through the registry's line hook, each taken from
// the cache or shaped and kept there. Nothing when the line is to be shaped whole: no hooks, a
// face that is not the registry's, or a line whose words would not give its glyphs.
[[nodiscard]] std::optional<std::vector<ShapedLineWord>> shape_registered_line_words(
    const FontRegistry& registry, const FontFaceEntry& face, std::string_view text_with_markers);

// The run of a line from its words laid end to end; nothing when a word has none.
[[nodiscard]] std::optional<ShapedRun> join_line_words(const std::vector<ShapedLineWord>& words,
                                                       std::uint16_t units_per_em);

// The run of a line of the registered face from its words (shape_registered_line_words), else
// through the run hook, whole. Nothing when the face cannot shape the text or no hook is set.
[[nodiscard]] std::optional<ShapedRun> shape_registered_line(const FontRegistry& registry, const FontFaceEntry& face,
                                                             std::string_view text_with_markers);

// The run cached for this text in a face of the registry, without shaping or keeping anything:
// null when it was not shaped before or the face is not one of the registry's.
[[nodiscard]] SharedShapedRun find_shaped_text(const FontRegistry& registry, const FontFaceEntry& face,
                                               std::string_view text_with_markers);

}  // namespace qm::fonts
