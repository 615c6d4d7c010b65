#pragma once
// Which face of a family serves a requested weight, slant and width. Faces are compared in the
// font matching order of CSS Fonts 4 §5.2: width first, then slant, then weight, each by the
// traits the face's OS/2 and post tables declare.

#include <array>
#include <cstdint>

#include "fonts/metrics.h"
#include "fonts/sfnt.h"

namespace qm::fonts {

enum class FaceSlant : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

struct FaceTraits {
    std::uint16_t weight = 400;
    std::uint16_t stretch = 1000;  // per mille of the normal width
    FaceSlant slant = FaceSlant::Normal;
};

// Weight from the metrics' weight class; width from OS/2 usWidthClass (normal when absent or out
// of 1..9); slant from fsSelection (OBLIQUE bit, else ITALIC bit), else a non-zero italic angle.
[[nodiscard]] FaceTraits read_face_traits(const SfntTableDirectory& dir, const FontMetrics& metrics);

// How well a face fits a request, one entry per criterion in matching order: compare ranks
// lexicographically, the smaller fits better.
using FaceRank = std::array<std::uint32_t, 3>;
[[nodiscard]] FaceRank face_match_rank(const FaceTraits& face, const FaceTraits& request);

}  // namespace qm::fonts
