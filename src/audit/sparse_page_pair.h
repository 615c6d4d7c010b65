#pragma once
// Whether the header cluster of a sparse page (a page with little ink) survives in its render:
// both page images become 240 × 320 grey previews whose dark pixels are counted over the page,
// over the top rows and over a grid of cells, and the header cells of the source are looked for
// in the render.

#include <array>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "codec/resample.h"

namespace qm::audit {

// A preview pixel below this grey value is ink.
inline constexpr std::uint8_t kInkGrayLimit = 245;
inline constexpr std::uint32_t kHeaderRows = 58;
inline constexpr std::size_t kCellRowBands = 16;
inline constexpr std::size_t kCellColumnBands = 12;
// The three top row bands.
inline constexpr std::size_t kHeaderCellCount = 36;

using CellGrid = std::array<bool, kCellRowBands * kCellColumnBands>;

struct SparsePagePairAudit {
    bool sparse_source_page = false;
    bool header_omission_detected = false;
    double source_ink_ratio = 0;
    double render_ink_ratio = 0;
    double source_header_ink_ratio = 0;
    double render_header_ink_ratio = 0;
    std::uint32_t source_header_occupied_cells = 0;
    std::uint32_t render_header_occupied_cells = 0;
    std::uint32_t missing_header_cell_count = 0;
    double header_omission_ratio = 0;
    std::string verdict;
    std::string confidence;
    std::string message;
};

// The file as a grey image at its own size, grey = (299 R + 587 G + 114 B + 500) / 1000 with
// alpha ignored. Errors: "failed to open preview PNG: ..." (a regular file only) and "failed to
// decode preview image: ...".
[[nodiscard]] Result<codec::GrayImage, std::string> load_audit_preview_gray(const std::string& path);

// Cells of 16 row bands × 12 column bands, row-major; a cell is occupied when at least 1% of its
// pixels are ink.
[[nodiscard]] CellGrid header_cell_grid(const codec::GrayImage& preview);

// Both images are brought to 240 × 320 first.
[[nodiscard]] SparsePagePairAudit compare_sparse_page_previews(const codec::GrayImage& source,
                                                               const codec::GrayImage& render);

// Loads the source, then the render (a failing source stops before the render is read).
[[nodiscard]] Result<SparsePagePairAudit, std::string> audit_sparse_page_pair(const std::string& source_path,
                                                                              const std::string& render_path);

}  // namespace qm::audit
