#pragma once
// Colour spaces of existing PDF pages (ISO 32000-1 §8.6) and their conversion to RGB. No colour
// management: CMYK becomes RGB by the complement formula, ICC-based spaces by their number of
// components, calibrated spaces as their device family; Lab goes through CIE XYZ to sRGB.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "canvas/paint_values.h"
#include "pdfread/document.h"
#include "pdfcontent/functions.h"

namespace qm::pdfcontent {

// Nesting of colour spaces (Indexed bases, alternates, ICC alternates, pattern bases).
inline constexpr std::uint32_t kMaxColorSpaceDepth = 16;

enum class DeviceColorKind : std::uint8_t { Gray = 0, Rgb = 1, Cmyk = 2 };

using Rgb8 = std::array<std::uint8_t, 3>;

struct PdfColorSpace;
using PdfColorSpaceRef = std::shared_ptr<const PdfColorSpace>;

// The palette already in RGB: at most 256 entries.
struct IndexedColorSpace {
    std::vector<Rgb8> palette;
};

// Separation (one input) and DeviceN (n inputs): the tint transform into the alternate space.
struct TintColorSpace {
    std::uint32_t inputs = 1;
    PdfFunctionSet transform;
    PdfColorSpaceRef alternate;
    bool paints_nothing = false;  // Separation /None
};

struct LabColorSpace {
    std::array<float, 4> range{-100, 100, -100, 100};  // a min, a max, b min, b max
};

// Colours of this space are patterns; an uncoloured pattern takes its colour in `base`.
struct PatternColorSpace {
    PdfColorSpaceRef base;  // null for coloured patterns only
};

struct PdfColorSpace {
    std::variant<DeviceColorKind, IndexedColorSpace, TintColorSpace, LabColorSpace, PatternColorSpace> kind;
};

// A colour-space object (a name, an array, or a reference to either). Names other than the
// device and pattern names are resource names and are not resolved here. With a scope, the
// streams decoded count against its budget.
[[nodiscard]] Result<PdfColorSpace, std::string> parse_pdf_color_space(const pdfread::PdfDocument& doc,
                                                                       const pdfread::PdfObject& object,
                                                                       pdfread::PdfReadScope* scope = nullptr);

// Operands a colour of the space takes: 1, 3 or 4 for device spaces, 1 for Indexed, n for
// Separation/DeviceN, 3 for Lab, the base's count for a pattern space (0 without a base).
[[nodiscard]] std::uint32_t component_count(const PdfColorSpace& space);

// The colour a `cs` operator sets: black, palette entry 0, full tint, or L* = 0.
[[nodiscard]] std::vector<float> initial_color_operands(const PdfColorSpace& space);

// The operands of sc/scn as RGB in 0..1; none for too few operands, a pattern space, a
// Separation /None, or an index outside the palette.
[[nodiscard]] std::optional<canvas::Color> color_operands_to_rgb(const PdfColorSpace& space,
                                                                 std::span<const float> operands);

// Component bytes of a device family to RGB bytes: gray repeats, RGB as it is, CMYK by the
// complement formula in single precision, truncated; none for too few bytes.
[[nodiscard]] std::optional<Rgb8> pdf_color_to_rgb(std::span<const std::uint8_t> components, DeviceColorKind kind);

}  // namespace qm::pdfcontent
