#pragma once
// What drawing the pages of an existing PDF file keeps while it turns content streams into
// display-list commands: the errors and limits of one call, the PDF graphics and text state, and
// the named resources of a page or form.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/io_error.h"
#include "canvas/pt.h"
#include "pdfread/document.h"
#include "pdfread/text_fonts.h"
#include "raster/page_images.h"

namespace qm::raster {

// A failure of one page-image call: the file could not be read, or a RasterError (the PDF-side
// messages begin "pdf raster error: ").
struct PdfRasterError {
    std::variant<IoError, RasterError> cause;
    friend bool operator==(const PdfRasterError&, const PdfRasterError&) = default;
};
template <typename T>
using PdfRasterResult = Result<T, PdfRasterError>;

// "pdf raster error: {text}" of the invalid-configuration kind.
[[nodiscard]] PdfRasterError pdf_raster_error(std::string_view text);
[[nodiscard]] PdfRasterError pdf_raster_read_error(const pdfread::PdfReadError& error);

inline constexpr std::string_view kCommandLimitExceeded = "page content exceeds the command limit";

// Bounds of one call over a file it does not trust.
struct PdfRasterLimits {
    std::uint32_t max_form_depth = 64;          // deeper forms draw nothing
    std::uint64_t max_commands = 16'777'216;    // commands and form operations over all pages
    std::uint32_t max_color_space_depth = 16;   // nested colour space definitions
    pdfread::PdfReadLimits read;                // the reader's budgets of the whole call
};

// a b c d e f in PDF order; x' = a·x + c·y + e, y' = b·x + d·y + f.
using PdfMatrix = std::array<float, 6>;
inline constexpr PdfMatrix kIdentityMatrix{1, 0, 0, 1, 0, 0};
// The PDF product m × n: m applied first.
[[nodiscard]] PdfMatrix pdf_matrix_multiply(const PdfMatrix& m, const PdfMatrix& n);

using PdfFont = pdfread::PdfTextFont;

enum class DeviceColorFamily : std::uint8_t { Gray, Rgb, Cmyk };

// The lengths in force on the command list, starting from the painter's defaults: they are
// emitted already scaled by the ctm, so they are emitted again when the scale changes.
struct EmittedLengths {
    canvas::Pt line_width = canvas::pt_from_milli(1000);
    std::vector<canvas::Pt> dash;
    canvas::Pt dash_phase;
    canvas::Pt font_size = canvas::pt_from_milli(12000);
};

struct PdfGraphicsState {
    std::string font_name = "Helvetica";
    std::optional<std::string> font_resource;
    std::optional<DeviceColorFamily> fill_color_space = DeviceColorFamily::Gray;
    std::optional<DeviceColorFamily> stroke_color_space = DeviceColorFamily::Gray;
    PdfMatrix ctm = kIdentityMatrix;
    float font_size = 12;
    PdfMatrix text_matrix = kIdentityMatrix, text_line_matrix = kIdentityMatrix;
    float leading = 0, char_spacing = 0, word_spacing = 0, horizontal_scaling = 1, rise = 0;
    std::uint8_t render_mode = 0;
    std::array<float, 2> ext_alpha{1, 1}, inherited_alpha{1, 1};
    // User-space line style, applied under the ctm in force where a path is stroked.
    float line_width = 1;
    std::vector<float> dash_pattern;
    float dash_phase = 0;
    EmittedLengths emitted;
};

// The resources a content stream names, by resource name (the name's bytes as lossy UTF-8).
struct PdfPageResources {
    std::unordered_map<std::string, PdfFont> fonts;
    std::unordered_map<std::string, pdfread::PdfObjectId> xobjects;  // only indirect references
    std::unordered_map<std::string, std::array<float, 2>> ext_gstates;  // (ca, CA), each 0..1
};

// The embedded font programs of one call, by registration name, in the order first met.
struct EmbeddedFonts {
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> by_name;
    std::vector<std::string> order;
    // Face name -> the first registration name entered for it, for own Type3 aliases.
    std::unordered_map<std::string, std::string> first_of_face;
};

}  // namespace qm::raster
