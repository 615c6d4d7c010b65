#pragma once
// The transfer function (TR) of a PDF soft mask: the mask values the group gives pass through it
// before they mask. The painter has no transfer step of its own, so the group is drawn opaque
// as the gray of its mask values, and that gray through a filter that maps it by the sampled
// function; the result masks by luminosity.

#include <optional>
#include <vector>

#include "canvas/filter_spec.h"
#include "pdfread/document.h"

namespace qm::pdfcontent {

// Samples of the transfer at 0, 1/255, ..., 1.
inline constexpr std::size_t kSoftMaskTransferSamples = 256;

// The TR entry of a soft-mask dictionary, sampled; none for an absent entry, /Identity, or a
// function that is not one input to at least one output (those leave the values as they are).
[[nodiscard]] std::optional<std::vector<float>> soft_mask_transfer_table(const pdfread::PdfDocument& doc,
                                                                         const pdfread::PdfDictionary& mask,
                                                                         pdfread::PdfReadScope* scope);

// White at the alpha of what is drawn: over black, the gray of an alpha mask.
[[nodiscard]] canvas::PaintFilterSpec alpha_as_white_filter();

// An opaque drawing to the gray of its luminosity, mapped by the table.
[[nodiscard]] canvas::PaintFilterSpec luminosity_transfer_filter(std::vector<float> table);

}  // namespace qm::pdfcontent
