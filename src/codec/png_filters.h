#pragma once
// The PNG scanline filters (ISO/IEC 15948, 9.2): the Paeth predictor and the undoing of one
// filtered row, shared by the PNG decoder and the PDF PNG predictors.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qm::codec {

// The Paeth predictor of ISO/IEC 15948 (9.4).
inline std::uint8_t png_paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// Undoes filter `type` on the `length` bytes at `filtered` into `row`; `above` is the row
// reconstructed before it (zeros above the first row) and `step` the bytes of one pixel, at
// least 1. False for a filter type other than 0 to 4.
bool png_unfilter_row(std::uint8_t type, const std::uint8_t* filtered, std::uint8_t* row, const std::uint8_t* above,
                      std::size_t length, std::size_t step);

}  // namespace qm::codec
