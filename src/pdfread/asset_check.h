#pragma once
// Whether the bytes of a "pdf" asset can join a bundle: they must open, must not be encrypted
// and must have a page.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qm::pdfread {

// What keeps a PDF asset out of a bundle, in the order they are checked.
enum class PdfAssetProblem : std::uint8_t { Unreadable, Encrypted, NoPages };

struct PdfAssetRefusal {
    PdfAssetProblem problem = PdfAssetProblem::Unreadable;
    std::string reader_error;  // the display text of the opening failure, for Unreadable
    friend bool operator==(const PdfAssetRefusal&, const PdfAssetRefusal&) = default;
};

// Nothing when the asset is usable.
[[nodiscard]] std::optional<PdfAssetRefusal> pdf_asset_problem(std::span<const std::uint8_t> bytes);

}  // namespace qm::pdfread
