#include "audit/sparse_page_pair.h"

#include <algorithm>

#include "base/regular_file.h"
#include "codec/image_decode.h"

namespace qm::audit {

namespace {

constexpr double kSparseInkRatioLimit = 0.12;
constexpr double kOccupiedCellInkShare = 0.01;

codec::GrayImage audit_preview(const codec::GrayImage& image) {
    if (image.width == codec::kAuditPreviewWidth && image.height == codec::kAuditPreviewHeight) return image;
    return codec::resample_to_audit_preview(image);
}

bool is_ink(std::uint8_t gray) { return gray < kInkGrayLimit; }

// Ink pixels ÷ pixels of the top `rows` rows.
double ink_ratio(const codec::GrayImage& preview, std::uint32_t rows) {
    const std::size_t count = std::size_t{rows} * preview.width;
    if (count == 0) return 0.0;
    const auto ink = std::count_if(preview.pixels.begin(), preview.pixels.begin() + static_cast<std::ptrdiff_t>(count),
                                   is_ink);
    return static_cast<double>(ink) / static_cast<double>(count);
}

std::uint32_t occupied_header_cells(const CellGrid& grid) {
    return static_cast<std::uint32_t>(std::count(grid.begin(), grid.begin() + kHeaderCellCount, true));
}

std::uint64_t band_start(std::size_t band, std::uint64_t extent, std::size_t bands) {
    return band * extent / bands;
}

std::uint64_t band_end(std::size_t band, std::uint64_t extent, std::size_t bands) {
    return std::min(extent, std::max(band_start(band, extent, bands) + 1, (band + 1) * extent / bands));
}

}  // namespace

Result<codec::GrayImage, std::string> load_audit_preview_gray(const std::string& path) {
    auto bytes = read_regular_file(path);
    if (!bytes.is_ok()) return make_err("failed to open preview PNG: " + bytes.error().text());
    auto decoded = codec::decode_image_bytes(*bytes);
    if (!decoded.is_ok()) return make_err("failed to decode preview image: " + decoded.error().message);
    const codec::RgbaImage& rgba = decoded->image;
    codec::GrayImage gray;
    gray.width = rgba.width;
    gray.height = rgba.height;
    gray.pixels.resize(std::size_t{rgba.width} * rgba.height);
    for (std::size_t i = 0; i < gray.pixels.size(); ++i) {
        const std::uint8_t* pixel = &rgba.pixels[i * 4];
        gray.pixels[i] = static_cast<std::uint8_t>((299u * pixel[0] + 587u * pixel[1] + 114u * pixel[2] + 500u) / 1000u);
    }
    return gray;
}

CellGrid header_cell_grid(const codec::GrayImage& preview) {
    CellGrid grid{};
    const std::uint64_t width = preview.width;
    const std::uint64_t height = preview.height;
    for (std::size_t row = 0; row < kCellRowBands; ++row) {
        const std::uint64_t y0 = band_start(row, height, kCellRowBands);
        const std::uint64_t y1 = band_end(row, height, kCellRowBands);
        if (y1 <= y0) continue;
        for (std::size_t column = 0; column < kCellColumnBands; ++column) {
            const std::uint64_t x0 = band_start(column, width, kCellColumnBands);
            const std::uint64_t x1 = band_end(column, width, kCellColumnBands);
            if (x1 <= x0) continue;
            std::uint64_t ink = 0;
            for (std::uint64_t y = y0; y < y1; ++y) {
                for (std::uint64_t x = x0; x < x1; ++x) ink += is_ink(preview.pixels[y * width + x]) ? 1 : 0;
            }
            const auto pixels = static_cast<double>((y1 - y0) * (x1 - x0));
            grid[row * kCellColumnBands + column] = static_cast<double>(ink) / pixels >= kOccupiedCellInkShare;
        }
    }
    return grid;
}

SparsePagePairAudit compare_sparse_page_previews(const codec::GrayImage& source_image,
                                                 const codec::GrayImage& render_image) {
    const codec::GrayImage source = audit_preview(source_image);
    const codec::GrayImage render = audit_preview(render_image);
    const CellGrid source_grid = header_cell_grid(source);
    const CellGrid render_grid = header_cell_grid(render);

    SparsePagePairAudit audit;
    audit.source_ink_ratio = ink_ratio(source, source.height);
    audit.render_ink_ratio = ink_ratio(render, render.height);
    audit.source_header_ink_ratio = ink_ratio(source, kHeaderRows);
    audit.render_header_ink_ratio = ink_ratio(render, kHeaderRows);
    audit.source_header_occupied_cells = occupied_header_cells(source_grid);
    audit.render_header_occupied_cells = occupied_header_cells(render_grid);
    for (std::size_t cell = 0; cell < kHeaderCellCount; ++cell) {
        audit.missing_header_cell_count += source_grid[cell] && !render_grid[cell] ? 1 : 0;
    }
    const std::uint32_t source_cells = audit.source_header_occupied_cells;
    const std::uint32_t missing = audit.missing_header_cell_count;
    audit.header_omission_ratio =
        source_cells == 0 ? 0.0 : static_cast<double>(missing) / static_cast<double>(source_cells);
    audit.sparse_source_page = audit.source_ink_ratio <= kSparseInkRatioLimit;

    const std::string counts = std::to_string(missing) + " of " + std::to_string(source_cells);
    const auto decide = [&](const char* verdict, const char* confidence, std::string message) {
        audit.verdict = verdict;
        audit.confidence = confidence;
        audit.message = std::move(message);
    };
    if (!audit.sparse_source_page) {
        decide("not_applicable", "medium", "Source page is not sparse enough for sparse-page header omission diagnostics.");
    } else if (source_cells < 4 && audit.source_header_ink_ratio < 0.01) {
        decide("not_applicable", "medium", "Sparse-page source does not contain a prominent header cluster to compare.");
    } else if (audit.header_omission_ratio >= 0.5 && missing >= 4 &&
               audit.render_header_ink_ratio <= std::max(0.65 * audit.source_header_ink_ratio, 0.0025)) {
        decide("fail", "high",
               "Sparse-page header omission detected: " + counts + " source header cells are missing in the render.");
        audit.header_omission_detected = true;
    } else if (audit.header_omission_ratio >= 0.3) {
        decide("warn", "medium",
               "Sparse-page header drift detected: " + counts + " source header cells are missing in the render.");
    } else {
        decide("pass", "medium", "Sparse-page header cluster is materially preserved in the render preview.");
    }
    return audit;
}

Result<SparsePagePairAudit, std::string> audit_sparse_page_pair(const std::string& source_path,
                                                                const std::string& render_path) {
    codec::GrayImage source = TRY(load_audit_preview_gray(source_path));
    codec::GrayImage render = TRY(load_audit_preview_gray(render_path));
    return compare_sparse_page_previews(source, render);
}

}  // namespace qm::audit
