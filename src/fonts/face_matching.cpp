#include "fonts/face_matching.h"

namespace qm::fonts {
namespace {

constexpr std::array<std::uint16_t, 9> kWidthClassStretch{500, 625, 750, 875, 1000, 1125, 1250, 1500, 2000};

// A rank in two parts: which group of the search order the value falls in, then its distance
// from the wanted value inside the group.
std::uint32_t ranked(std::uint32_t group, std::uint32_t distance) { return (group << 16) | distance; }

std::uint32_t distance_of(std::uint16_t a, std::uint16_t b) { return a > b ? a - b : b - a; }

// Narrower widths first when normal or narrower is wanted, wider ones first otherwise.
std::uint32_t stretch_rank(std::uint16_t face, std::uint16_t wanted) {
    const bool wanted_narrow = wanted <= 1000;
    const bool same_side = wanted_narrow ? face <= wanted : face >= wanted;
    return ranked(same_side ? 0 : 1, distance_of(face, wanted));
}

std::uint32_t slant_rank(FaceSlant face, FaceSlant wanted) {
    if (face == wanted) return 0;
    if (face == FaceSlant::Normal) return 2;
    // Italic and oblique stand in for each other before an upright face; an upright request
    // tries oblique before italic.
    return wanted == FaceSlant::Normal && face == FaceSlant::Italic ? 2 : 1;
}

// 400 to 500: heavier up to 500, then lighter, then above 500. Below 400 lighter first, above 500
// heavier first, then the other way.
std::uint32_t weight_rank(std::uint16_t face, std::uint16_t wanted) {
    const std::uint32_t distance = distance_of(face, wanted);
    if (wanted >= 400 && wanted <= 500) {
        if (face >= wanted && face <= 500) return ranked(0, distance);
        return ranked(face < wanted ? 1 : 2, distance);
    }
    const bool heavier_first = wanted > 500;
    const bool first_side = heavier_first ? face >= wanted : face <= wanted;
    return ranked(first_side ? 0 : 1, distance);
}

}  // namespace

FaceTraits read_face_traits(const SfntTableDirectory& dir, const FontMetrics& metrics) {
    FaceTraits traits;
    traits.weight = metrics.weight_class;
    const TableReader os2 = sfnt_table_reader(dir, make_tag("OS/2"));
    const std::uint16_t width_class = os2.u16(6).value_or(0);
    if (width_class >= 1 && width_class <= kWidthClassStretch.size()) traits.stretch = kWidthClassStretch[width_class - 1];
    const std::uint16_t version = os2.u16(0).value_or(0);
    const std::uint16_t selection = os2.u16(62).value_or(0);
    // The OBLIQUE bit exists from version 4 on; earlier tables leave it undefined.
    if (version >= 4 && (selection & 0x200) != 0) traits.slant = FaceSlant::Oblique;
    else if ((selection & 0x1) != 0) traits.slant = FaceSlant::Italic;
    else if (metrics.italic_angle != 0) traits.slant = FaceSlant::Oblique;
    return traits;
}

FaceRank face_match_rank(const FaceTraits& face, const FaceTraits& request) {
    return {stretch_rank(face.stretch, request.stretch), slant_rank(face.slant, request.slant),
            weight_rank(face.weight, request.weight)};
}

}  // namespace qm::fonts
