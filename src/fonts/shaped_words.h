#pragma once
// The registry's cache of shaped words: one shaping per (face, feature markers, text), so a
// document that repeats its words shapes each once. Runs are shared read-only; failures are
// cached too, since the same face fails the same text again.

#include <cstdint>
#include <deque>
#include <memory>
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

struct ShapedWordKeyHash {
    std::size_t operator()(const ShapedWordKey& key) const noexcept;
};

constexpr std::size_t kShapedWordCacheLimit = 20000;
// Texts longer than this are shaped but not kept: the cache is for words, not paragraphs.
constexpr std::size_t kShapedWordMaxBytes = 256;

struct ShapedWordCache {
    std::unordered_map<ShapedWordKey, SharedShapedRun, ShapedWordKeyHash> runs;
    std::deque<ShapedWordKey> order;
    std::size_t limit = kShapedWordCacheLimit;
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
