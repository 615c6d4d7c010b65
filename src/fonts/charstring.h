#pragma once
// The Type 2 charstring interpreter for CFF and CFF2 glyphs. One interpreter, two outline
// targets: a list of segments in font units, or the rasteriser's scaled sink. Both track the
// same control box, from which the glyph bounds come.

#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/cff.h"
#include "fonts/outline.h"

namespace qm::fonts {

constexpr std::size_t kCffStackLimit = 48;
constexpr std::size_t kCff2StackLimit = 513;
constexpr std::uint32_t kMaxCharstringDepth = 10;
// Numbers and operators one glyph may execute, subroutines and accent components included:
// nesting is limited, but a subroutine may be called many times at every level.
constexpr std::uint32_t kMaxCharstringTokens = 1u << 18;

struct CharstringState {
    std::vector<float> blend_scalars;
    std::vector<float> stack;
    const CffIndex* global_subrs = nullptr;
    ControlBox box;
    const CffTable* font = nullptr;  // CFF only: the accented-character form of endchar
    const CffIndex* local_subrs = nullptr;
    const Cff2VariationStore* variation_store = nullptr;  // CFF2 only
    float x = 0, y = 0;
    std::uint32_t stem_count = 0;
    bool is_cff2 = false;
    bool vsindex_seen = false;
    bool blend_seen = false;
    bool moveto_seen = false;
    bool no_open_contour = true;
    bool width_seen = false;
    std::optional<float> width;  // CFF only: the charstring's width operand, nominalWidthX not added
    std::uint32_t tokens_left = kMaxCharstringTokens;
};

// Stopped: a run for the width alone ended once the width was seen.
enum class CharstringStatus : std::uint8_t { Ended = 0, Endchar = 1, Error = 2, Stopped = 3 };

[[nodiscard]] CharstringStatus run_charstring(CharstringState& state, std::vector<GlyphOutlineSegment>& out,
                                              Bytes charstring, std::uint32_t depth);
[[nodiscard]] CharstringStatus run_charstring_scaled(CharstringState& state, GlyphPathSink& sink, Bytes charstring,
                                                     std::uint32_t depth);

// One glyph of a table; absent bounds when it cannot be run. Segments appended before a
// failure stay in the list or sink.
[[nodiscard]] GlyphBounds cff_glyph_outline(const CffTable& table, std::uint16_t glyph_id,
                                            std::vector<GlyphOutlineSegment>& out);
// One run for a glyph's width: the tokens it may execute (then those left) and the width operand.
struct CffWidthRun {
    std::optional<float> width;
    std::uint32_t tokens_left = kMaxCharstringTokens;
};
// A CFF glyph's width operand (nominalWidthX not added), its charstring run only until the width
// is seen; none when the charstring leaves it out, so that the glyph takes defaultWidthX, or does
// not run within `tokens_left`, which it uses up.
[[nodiscard]] std::optional<float> cff_glyph_width_operand(const CffTable& table, std::uint16_t glyph_id,
                                                           std::uint32_t& tokens_left);
[[nodiscard]] GlyphBounds cff2_glyph_outline(const Cff2Table& table, std::uint16_t glyph_id,
                                             std::vector<GlyphOutlineSegment>& out);
[[nodiscard]] GlyphBounds cff_glyph_outline_scaled(const CffTable& table, std::uint16_t glyph_id, GlyphPathSink& sink);
[[nodiscard]] GlyphBounds cff2_glyph_outline_scaled(const Cff2Table& table, std::uint16_t glyph_id,
                                                    GlyphPathSink& sink);

}  // namespace qm::fonts
