#pragma once
// Glyph outlines written as a name-keyed bare CFF program: Type 2 charstrings without hints, the
// glyph names as its charset. Programs the rasteriser cannot take as they are (Type 1 programs, CFF
// programs whose FontMatrix does more than scale) are drawn through the program written here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::fonts {

struct OutlinePoint {
    double x = 0, y = 0;
};

// One glyph's outline in font units: contours of lines and cubic curves.
struct Type2Outline {
    enum class Kind : std::uint8_t { Move, Line, Curve };
    struct Segment {
        Kind kind;
        std::array<OutlinePoint, 3> points;
    };
    std::vector<Segment> segments;
    double width = 0;
};

// The most glyphs a written program holds: their names' custom SIDs, from 391, stay 16-bit.
constexpr std::size_t kMaxWrittenCffGlyphs = 64000;

// The matrix's scale: how long it makes a unit along the baseline, whichever way it turns it.
[[nodiscard]] double font_matrix_scale(const std::array<double, 6>& m);

// The font units per em a FontMatrix scale stands for, when a face can hold it: 16 to 16384.
[[nodiscard]] std::optional<std::uint16_t> font_matrix_units_per_em(double scale);

// Whether all six entries are finite and the scale is an em a face can hold.
[[nodiscard]] bool usable_font_matrix(const std::array<double, 6>& m);

// Whether a usable matrix skews, flips or moves the glyphs beside its scale.
[[nodiscard]] bool font_matrix_moves_glyphs(const std::array<double, 6>& m);

// The program of the glyphs (glyph 0 .notdef) under the FontMatrix, outlines in font units. A
// glyph without an outline is drawn empty. Faces draw their glyphs by their em alone, so a matrix
// that skews, flips or moves the glyphs leaves that part in the outlines, and the program's own
// FontMatrix only scales.
[[nodiscard]] std::vector<std::uint8_t> write_cff(const std::vector<std::string>& names,
                                                  std::vector<std::optional<Type2Outline>> outlines,
                                                  const std::array<double, 6>& matrix);

}  // namespace qm::fonts
