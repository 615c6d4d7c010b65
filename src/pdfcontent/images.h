#pragma once
// Image XObjects and inline images of existing PDF pages (ISO 32000-1 §8.9) to the premultiplied
// pixels the rasteriser draws: the stream's filters (DCT after the general ones), 1 to 16 bits
// per component, Decode arrays, every colour space of pdf_color_spaces.h, stencil masks in the
// fill colour, soft masks and both kinds of Mask. Sizes pass checked multiplies and a pixel cap
// before anything is allocated; an image that cannot be converted is an error value that the
// caller skips.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "canvas/paint_values.h"
#include "pdfread/document.h"
#include "raster/image_draw.h"
#include "pdfcontent/color_spaces.h"

namespace qm::pdfcontent {

// The pixel cap of one converted image (and of its masks): 2^28, the page and PNG limit.
inline constexpr std::uint64_t kMaxPdfImagePixels = 268435456;

struct PdfImageContext {
    // The colour a stencil mask (ImageMask true) paints in, with its alpha.
    canvas::Color stencil_color{0, 0, 0};
    float stencil_alpha = 1;
    // Inline images name colour spaces of the page's ColorSpace resources; null resolves none.
    std::function<std::optional<PdfColorSpace>(std::string_view name)> resource_color_space;
    std::uint64_t max_pixels = kMaxPdfImagePixels;
    // The decoded bytes of the image, its masks and its colour space count against this budget.
    pdfread::PdfReadScope* scope = nullptr;
};

// An image XObject stream (its dictionary and its still-encoded data), rows from the top.
[[nodiscard]] Result<raster::DecodedImage, std::string> decode_pdf_image(const pdfread::PdfDocument& doc,
                                                                 const pdfread::PdfStream& image,
                                                                 const PdfImageContext& context);

// An inline image: the dictionary between BI and ID (abbreviated keys and names allowed) and
// the bytes between ID and EI.
[[nodiscard]] Result<raster::DecodedImage, std::string> decode_pdf_inline_image(const pdfread::PdfDocument& doc,
                                                                        const pdfread::PdfDictionary& dict,
                                                                        std::span<const std::uint8_t> data,
                                                                        const PdfImageContext& context);

// The image's ColorSpace when it is a name other than a device space's: one of the resources.
[[nodiscard]] std::optional<std::string> pdf_image_resource_space_name(const pdfread::PdfDocument& doc,
                                                                       const pdfread::PdfDictionary& image);

// The inline image's dictionary with full key names and full filter and colour-space names.
[[nodiscard]] pdfread::PdfDictionary expand_inline_image_dictionary(const pdfread::PdfDictionary& dict);

}  // namespace qm::pdfcontent
