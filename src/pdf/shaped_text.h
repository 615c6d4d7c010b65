#pragma once
// Composite-font text as glyph codes: one run shaped with its face becomes "[...] TJ" operators
// of two-byte glyph ids with the adjustments that put each glyph where the shaper placed it
// (the text rise "Ts" for glyphs it moved up or down), plus the text each glyph stands for (the
// ToUnicode entries).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The same show for a face of the registry with its shaping hook, with the texts as a list sorted
// by glyph: each glyph listed once, and once more when its first text was empty. A run the
// registry already shaped (while layout measured the text) is taken from its cache instead of
// being shaped again.
struct PdfShow {
    std::string tj;
    GlyphTextList glyph_texts;
};
[[nodiscard]] std::optional<PdfShow> shape_registered_show_for_pdf(const fonts::FontRegistry& registry,
                                                                   const fonts::FontFaceEntry& face,
                                                                   std::string_view text, canvas::Pt font_size);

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
