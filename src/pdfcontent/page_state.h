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
#include "canvas/display_list.h"
#include "canvas/pt.h"
#include "pdfread/document.h"
#include "pdfread/text_fonts.h"
#include "raster/image_draw.h"
#include "raster/page_images.h"
#include "pdfcontent/color_spaces.h"

namespace qm::pdfcontent {

// A failure of one page-image call: the file could not be read, or a raster::RasterError (the PDF-side
// messages begin "pdf raster error: ").
struct PdfRasterError {
    std::variant<IoError, raster::RasterError> cause;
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
    pdfread::PdfReadLimits read;                // the reader's budgets of the whole call
};

// a b c d e f in PDF order; x' = a·x + c·y + e, y' = b·x + d·y + f.
using PdfMatrix = std::array<float, 6>;
inline constexpr PdfMatrix kIdentityMatrix{1, 0, 0, 1, 0, 0};
// The PDF product m × n: m applied first.
[[nodiscard]] PdfMatrix pdf_matrix_multiply(const PdfMatrix& m, const PdfMatrix& n);

using PdfFont = pdfread::PdfTextFont;

// The device spaces, shared.
[[nodiscard]] PdfColorSpaceRef device_color_space(DeviceColorKind kind);

// The lengths in force on the command list, starting from the painter's defaults: they are
// emitted already scaled by the ctm, so they are emitted again when the scale changes.
struct EmittedLengths {
    canvas::Pt line_width = canvas::pt_from_milli(1000);
    std::vector<canvas::Pt> dash;
    canvas::Pt dash_phase;
    canvas::Pt font_size = canvas::pt_from_milli(12000);
    std::uint8_t text_rendering_mode = 0;  // emitted with the text it draws, like the size
};

// A soft mask in force: the defined form of its group, read by luminosity or by alpha.
struct PdfSoftMask {
    std::string form_id;
    canvas::MaskMode mode = canvas::MaskMode::Luminance;
    std::uint64_t commands = 0;  // the group's, painted again wherever the mask is applied
};

// A clip applied on the page, in page coordinates, after the clips of its parent: a path, or
// the text drawing commands whose outlines make it. A page can set clips by the hundred
// thousand, so a chain is taken down node by node, never by recursion.
struct PdfClipNode {
    std::vector<canvas::CanvasCommand> path;
    bool evenodd = false;
    // Mutable only so that the destructor can unlink the chain it alone holds.
    mutable std::shared_ptr<const PdfClipNode> parent;
    // The box (x0 y0 x1 y1 on the top-down page) that this clip and its parents leave painting;
    // absent when no path of the chain bounds it.
    std::optional<std::array<float, 4>> bound;

    ~PdfClipNode();
};

struct PdfGraphicsState {
    std::string font_name = "Helvetica";
    std::optional<std::string> font_resource;
    // Null where the file named a space that could not be read: its colours are passed over.
    PdfColorSpaceRef fill_color_space = device_color_space(DeviceColorKind::Gray);
    PdfColorSpaceRef stroke_color_space = device_color_space(DeviceColorKind::Gray);
    canvas::Color fill_color;  // what stencil masks paint in
    canvas::Color stroke_color;
    // Pattern resources painting instead of the colours; an uncoloured one paints in the colour.
    std::optional<std::string> fill_pattern, stroke_pattern;
    PdfMatrix ctm = kIdentityMatrix;
    float font_size = 12;
    PdfMatrix text_matrix = kIdentityMatrix, text_line_matrix = kIdentityMatrix;
    float leading = 0, char_spacing = 0, word_spacing = 0, horizontal_scaling = 1, rise = 0;
    std::uint8_t render_mode = 0;
    std::array<float, 2> ext_alpha{1, 1}, inherited_alpha{1, 1};
    canvas::BlendMode blend = canvas::BlendMode::Normal;
    std::shared_ptr<const PdfSoftMask> soft_mask;
    std::shared_ptr<const PdfClipNode> clip;  // the W and W* clips in force
    std::uint8_t line_cap = 0, line_join = 0;
    canvas::Pt miter_limit = canvas::pt_from_milli(10000);
    // User-space line style, applied under the ctm in force where a path is stroked.
    float line_width = 1;
    std::vector<float> dash_pattern;
    float dash_phase = 0;
    EmittedLengths emitted;
};

// What a gs operand sets; absent entries leave the state as it is.
struct PdfExtGState {
    std::optional<float> fill_alpha, stroke_alpha;  // ca and CA, each 0..1
    std::optional<canvas::BlendMode> blend;
    std::optional<pdfread::PdfObject> soft_mask;  // /None or a soft-mask dictionary
    // LW, LC, LJ, ML and D, each as the operands of the operator it stands for.
    std::optional<std::vector<pdfread::PdfObject>> line_width, line_cap, line_join, miter_limit, dash;
};

// A ColorSpace resource and where it is defined: the object it is, else the resource
// dictionary and name. An image naming it is converted once per definition, wherever drawn.
struct PdfResourceColorSpace {
    PdfColorSpaceRef space;
    std::string source;
};

// The resources a content stream names, by resource name (the name's bytes as lossy UTF-8).
struct PdfPageResources {
    std::unordered_map<std::string, PdfFont> fonts;
    std::unordered_map<std::string, pdfread::PdfObjectId> xobjects;  // only indirect references
    std::unordered_map<std::string, PdfExtGState> ext_gstates;
    std::unordered_map<std::string, PdfResourceColorSpace> color_spaces;
    // Shading dictionaries and patterns as the resources give them, read when used.
    std::unordered_map<std::string, pdfread::PdfObject> shadings, patterns;
    pdfread::PdfDictionary properties;  // marked-content property lists, as given
};

// The embedded font programs of one call, by registration name, in the order first met.
struct EmbeddedFonts {
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> by_name;
    std::vector<std::string> order;
    // Face name -> the first registration name entered for it, for own Type3 aliases.
    std::unordered_map<std::string, std::string> first_of_face;
};

}  // namespace qm::pdfcontent
