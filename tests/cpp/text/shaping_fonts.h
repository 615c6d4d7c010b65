#pragma once
// The tiny fonts of tests/fixtures/fonts/shaping (built by make_shaping_fonts.py there), and
// the reading of installed fonts.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "text/shaper.h"
#include "../base/file_bytes.h"

namespace qm::text::test {

// The bytes of a font file; none when it cannot be read (a face that is not installed).
inline std::vector<std::uint8_t> read_font_file(const std::string& path) { return qm::test::file_bytes(path); }

inline std::vector<std::uint8_t> read_fixture(const std::string& relative) {
    return read_font_file(std::string(QM_FIXTURES_DIR) + "/" + relative);
}

inline const std::vector<std::uint8_t>& shaping_test_font() {
    static const std::vector<std::uint8_t> font = read_fixture("fonts/shaping/shaping_test.ttf");
    return font;
}

// What shape_text_run gives for face 0 of the bytes; nothing when they hold no face.
inline std::optional<fonts::ShapedRun> shape_font_bytes(const std::vector<std::uint8_t>& font, std::string_view text) {
    const std::optional<fonts::FaceTables> face = fonts::read_face_tables(font);
    if (!face) return std::nullopt;
    return shape_text_run(*face, text);
}

// Glyph ids of shaping_test.ttf (the order of GLYPHS in the generator).
enum ShapingGlyph : std::uint16_t {
    kNotdef = 0, kSpace = 1, kA = 2, kV = 3, kF = 4, kI = 5, kFI = 6, kLowerA = 7, kB = 8, kC = 9, kD = 10,
    kAcute = 11, kDotBelow = 12, kAacute = 13, kParenLeft = 14, kParenRight = 15, kOne = 16, kTwo = 17,
    kFraction = 18, kOneNumr = 19, kTwoDnom = 20, kFractionAlt = 21, kPeriod = 22, kAlef = 23, kBeh = 24,
    kBehInit = 25, kBehMedi = 26, kBehFina = 27, kYeh = 28, kYehInit = 29, kYehMedi = 30, kYehFina = 31,
    kTeh = 32, kTehInit = 33, kTehMedi = 34, kTehFina = 35, kFatha = 36, kAlefHebrew = 37, kX = 38, kY = 39,
    kZ = 40, kE = 41, kG = 42, kH = 43,
};

}  // namespace qm::text::test
