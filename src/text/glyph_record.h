#pragma once
// The shaper's working record of one glyph, which every shaping stage reads and rewrites in
// place, and the properties of the run fixed before substitution.

#include <cstdint>
#include <span>
#include <vector>

namespace qm::text {

enum class ArabicForm : std::uint8_t {
    Isol = 0,
    Fina = 1,
    Fin2 = 2,
    Fin3 = 3,
    Medi = 4,
    Med2 = 5,
    Init = 6,
    None = 7,
};

// Where the Devanagari initial reordering put a record within its syllable; it decides which
// of the basic features may touch the record (see devanagari_reorder.h).
enum class IndicPosition : std::uint8_t {
    None = 0,      // not in a syllable
    Reph = 1,      // the RA and virama that become the reph
    PreMatra = 2,  // a pre-base matra
    PreBase = 3,   // consonants before the base, with their nukta, virama and joiners
    Base = 4,
    PostBase = 5,  // below-base consonants, matras, modifiers and vedic signs
};

// fraction_mask bits.
inline constexpr std::uint8_t kFractionNumerator = 1;
inline constexpr std::uint8_t kFractionDenominator = 2;
inline constexpr std::uint8_t kFractionSlash = 4;

struct GlyphRecord {
    bool cursive_attached = false;
    std::uint32_t cursive_parent = 0;
    bool mark_attached = false;
    std::uint32_t mark_base = 0;
    std::uint32_t cluster = 0;     // UTF-8 byte offset of the cluster start
    std::uint32_t codepoint = 0;   // after decomposition, composition and mirroring
    std::int32_t x_advance = 0;
    std::int32_t y_advance = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    std::int32_t mark_dx = 0;      // base anchor minus mark anchor of the last mark attachment
    std::int32_t mark_dy = 0;
    std::uint32_t lig_id = 0;      // 0: not part of a ligature
    std::uint16_t glyph_id = 0;
    std::uint16_t lig_component = 0;  // for a mark inside a ligature: components before it
    std::uint16_t lig_num_comps = 1;
    std::uint8_t indic_reph = 0;
    IndicPosition indic_position = IndicPosition::None;
    std::uint32_t syllable = 0;  // serial of the Devanagari syllable, 0 = none
    std::uint8_t mirror_missing = 0;
    ArabicForm arabic_form = ArabicForm::None;
    std::uint8_t fraction_mask = 0;
};

using GlyphRecords = std::vector<GlyphRecord>;

// The records first..last inclusive; the range lies inside the list.
[[nodiscard]] inline std::span<GlyphRecord> record_span(GlyphRecords& records, std::size_t first, std::size_t last) {
    return std::span<GlyphRecord>(records).subspan(first, last - first + 1);
}

}  // namespace qm::text
