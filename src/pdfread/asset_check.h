#pragma once
// Whether the bytes of a "pdf" asset can join a bundle: they must open, must not be encrypted
// and must have a page.

#include <cstdint>
#include <optional>
#include <span>

#include "assets/asset_loading.h"

namespace qm::pdfread {

using assets::PdfAssetProblem;
using assets::PdfAssetRefusal;

// Nothing when the asset is usable.
[[nodiscard]] std::optional<PdfAssetRefusal> pdf_asset_problem(std::span<const std::uint8_t> bytes);

}  // namespace qm::pdfread
