#pragma once
// Composite-font text as glyph codes: one run shaped with its face becomes "[...] TJ" operators
// of two-byte glyph ids with the adjustments that put each glyph where the shaper placed it
// (the text rise "Ts" for glyphs it moved up or down), plus the text each glyph stands for (the
// ToUnicode entries).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/pt.h"
#include "fonts/shaped_run.h"
#include "pdf/compiled_text.h"

namespace qm::fonts {
struct FaceTables;
struct FontFaceEntry;
struct FontRegistry;
}  // namespace qm::fonts

namespace qm::pdf {

struct PdfShapedRun {
    std::shared_ptr<const std::string> tj;  // "[...] TJ\n", split around "Ts" for raised glyphs
    std::shared_ptr<const std::map<std::uint16_t, std::string>> glyph_texts;
};

// Nothing when the face cannot be read, there is no shaper, shaping fails or no glyph code
// results. Leading U+F0000/U+F0001 markers are shaped with the text; clusters count after them.
// The font size scales the text rise.
[[nodiscard]] std::optional<PdfShapedRun> shape_text_for_pdf(const fonts::FontFaceEntry& face,
                                                             std::string_view text, canvas::Pt font_size,
                                                             fonts::ShapeTextRunFn shaper);

// The show of one word of a line and the texts of its glyphs, sorted by glyph with one entry per
// glyph (see take_sorted_glyph_texts). A plain word shows its glyphs as TJ array items alone:
// no text rise, no replacement text, one glyph per cluster and its clusters inside the word from
// its first byte on, so that the items of a line's plain words, joined in one array, are the show
// of the line.
struct WordShow {
    std::string items;  // empty unless plain
    GlyphTextList glyph_texts;
    bool any_glyph = false;
    bool plain = false;
};

// The shows of the words a writer met, by their shaped run, which it keeps so that no other run
// takes its address: the registry's cache hands out one run per face and word, so a word is
// encoded once however many lines hold it. Shared by the threads that shape a document's runs.
class WordShowMemo {
public:
    [[nodiscard]] std::shared_ptr<const WordShow> find(const fonts::SharedShapedRun& run) const;
    // Keeps the show unless the memo is full; returns it either way.
    std::shared_ptr<const WordShow> keep(const fonts::SharedShapedRun& run, WordShow show);

private:
    static constexpr std::size_t kLimit = 8192;
    struct Entry {
        fonts::SharedShapedRun run;
        std::shared_ptr<const WordShow> show;
    };
    mutable std::mutex lock_;
    std::unordered_map<const std::optional<fonts::ShapedRun>*, Entry> shows_;
};

// The same show for a face of the registry with its shaping hook, with the texts as a list sorted
// by glyph with one entry per glyph: its first text that is not empty, if any. A run the
// registry already shaped (while layout measured the text) is taken from its cache instead of
// being shaped again; a line that splits into words is shown from the shows of its words,
// taken from `memo` when it holds them (null: a memo of this call alone).
struct PdfShow {
    std::string tj;
    GlyphTextList glyph_texts;
};
[[nodiscard]] std::optional<PdfShow> shape_registered_show_for_pdf(const fonts::FontRegistry& registry,
                                                                   const fonts::FontFaceEntry& face,
                                                                   std::string_view text, canvas::Pt font_size,
                                                                   WordShowMemo* memo);

// distance * 1000 / units_per_em with at most 5 decimals.
[[nodiscard]] std::string format_tj_adjustment(std::int64_t distance, std::uint16_t units_per_em);

// A glyph's code in a TJ array, followed by the adjustment that moves the pen by `correction`
// font units less than the glyph's own advance when that is not 0.
[[nodiscard]] std::string tj_glyph_item(std::uint16_t glyph, std::int64_t correction, std::uint16_t units_per_em);
// The same item appended to `out`.
void append_tj_glyph_item(std::string& out, std::uint16_t glyph, std::int64_t correction, std::uint16_t units_per_em);

// name, NUL, size in milli-points, NUL, text.
[[nodiscard]] std::string shaped_run_cache_key(std::string_view font, canvas::Pt size, std::string_view text);
// The same key written over `key`, whose buffer is reused.
void assign_shaped_run_cache_key(std::string& key, std::string_view font, canvas::Pt size, std::string_view text);

// The first n characters and "..." when the text is longer, else the text.
[[nodiscard]] std::string truncate_with_ellipsis(std::string_view text, std::uint32_t n);

// The length in bytes of the leading shaping-switch markers U+F0000 and U+F0001.
[[nodiscard]] std::size_t leading_marker_bytes(std::string_view text);

}  // namespace qm::pdf
