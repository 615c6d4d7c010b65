#include "audit/sparse_page_pair.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qm::audit {
namespace {

codec::GrayImage white_page(std::uint32_t width = 240, std::uint32_t height = 320) {
    return codec::GrayImage{std::vector<std::uint8_t>(std::size_t{width} * height, 255), width, height};
}

void paint(codec::GrayImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
           std::uint8_t gray = 0) {
    for (std::uint32_t row = y; row < y + h; ++row) {
        for (std::uint32_t column = x; column < x + w; ++column) image.pixels[std::size_t{row} * image.width + column] = gray;
    }
}

// A 2 × 2 block (4 of the cell's 400 pixels, just occupied) in each of the first `cells` cells of
// the top row band.
codec::GrayImage page_with_marked_cells(std::uint32_t cells, std::uint32_t block = 2) {
    codec::GrayImage page = white_page();
    for (std::uint32_t cell = 0; cell < cells; ++cell) paint(page, cell * 20 + 5, 5, block, block);
    return page;
}

TEST(SparsePagePair, HeaderBandMissingInTheRenderFails) {
    codec::GrayImage source = white_page();
    paint(source, 0, 0, 240, 20);
    const SparsePagePairAudit audit = compare_sparse_page_previews(source, white_page());
    EXPECT_EQ(audit.verdict, "fail");
    EXPECT_EQ(audit.confidence, "high");
    EXPECT_TRUE(audit.header_omission_detected);
    EXPECT_TRUE(audit.sparse_source_page);
    EXPECT_EQ(audit.source_header_occupied_cells, 12u);
    EXPECT_EQ(audit.render_header_occupied_cells, 0u);
    EXPECT_EQ(audit.missing_header_cell_count, 12u);
    EXPECT_EQ(audit.header_omission_ratio, 1.0);
    EXPECT_DOUBLE_EQ(audit.source_ink_ratio, 20.0 / 320.0);
    EXPECT_DOUBLE_EQ(audit.source_header_ink_ratio, 20.0 / 58.0);
    EXPECT_EQ(audit.render_ink_ratio, 0.0);
    EXPECT_EQ(audit.message, "Sparse-page header omission detected: 12 of 12 source header cells are missing in the render.");
}

TEST(SparsePagePair, Decisions) {
    codec::GrayImage header = white_page();
    paint(header, 0, 0, 240, 20);
    codec::GrayImage dense = white_page();
    paint(dense, 0, 0, 240, 40);  // 12.5% ink
    codec::GrayImage three_full_cells = white_page();
    paint(three_full_cells, 0, 0, 60, 20);
    const struct {
        const char* name;
        codec::GrayImage source, render;
        const char* verdict;
        std::uint32_t missing, source_cells;
        const char* message;
    } cases[] = {
        {"identical sparse pages", header, header, "pass", 0, 12,
         "Sparse-page header cluster is materially preserved in the render preview."},
        {"dense source", dense, white_page(), "not_applicable", 24, 24,
         "Source page is not sparse enough for sparse-page header omission diagnostics."},
        {"blank source header", white_page(), header, "not_applicable", 0, 0,
         "Sparse-page source does not contain a prominent header cluster to compare."},
        {"3 of 8 missing", page_with_marked_cells(8), page_with_marked_cells(5), "warn", 3, 8,
         "Sparse-page header drift detected: 3 of 8 source header cells are missing in the render."},
        {"2 of 8 missing", page_with_marked_cells(8), page_with_marked_cells(6), "pass", 2, 8, nullptr},
        {"8 of 8 missing", page_with_marked_cells(8), white_page(), "fail", 8, 8,
         "Sparse-page header omission detected: 8 of 8 source header cells are missing in the render."},
        {"4 of 4 missing", page_with_marked_cells(4), white_page(), "fail", 4, 4, nullptr},
        {"3 of 3 missing, prominent header ink", three_full_cells, white_page(), "warn", 3, 3, nullptr},
        {"3 of 3 missing, faint header", page_with_marked_cells(3), white_page(), "not_applicable", 3, 3, nullptr},
    };
    for (const auto& c : cases) {
        const SparsePagePairAudit audit = compare_sparse_page_previews(c.source, c.render);
        EXPECT_EQ(audit.verdict, c.verdict) << c.name;
        EXPECT_EQ(audit.missing_header_cell_count, c.missing) << c.name;
        EXPECT_EQ(audit.source_header_occupied_cells, c.source_cells) << c.name;
        EXPECT_EQ(audit.header_omission_detected, std::string_view(c.verdict) == "fail") << c.name;
        if (c.message) {
            EXPECT_EQ(audit.message, c.message) << c.name;
        }
    }
}

TEST(SparsePagePair, RenderHeaderInkAboveTheShareOnlyWarns) {
    codec::GrayImage source = white_page();
    paint(source, 0, 0, 240, 20);
    // One grey row low in the header rows: every source cell of band 0 is still missing and the
    // render's header ink stays under 0.65 of the source's, so the omission fails.
    codec::GrayImage render = white_page();
    paint(render, 0, 57, 240, 1, 100);
    const SparsePagePairAudit audit = compare_sparse_page_previews(source, render);
    EXPECT_GT(audit.render_header_ink_ratio, 0.0025);
    EXPECT_LT(audit.render_header_ink_ratio, 0.65 * audit.source_header_ink_ratio);
    EXPECT_EQ(audit.verdict, "fail");
    // Lift the render's header ink above 0.65 of the source's: the same omission only warns.
    paint(render, 0, 40, 240, 15, 100);
    const SparsePagePairAudit heavier = compare_sparse_page_previews(source, render);
    EXPECT_EQ(heavier.missing_header_cell_count, 12u);
    EXPECT_EQ(heavier.verdict, "warn");
}

TEST(SparsePagePair, InkAndOccupiedCellThresholds) {
    codec::GrayImage page = white_page();
    paint(page, 0, 0, 1, 4, 244);   // cell 0: 4 pixels of 244 are ink
    paint(page, 20, 0, 1, 4, 245);  // cell 1: 245 is not ink
    paint(page, 40, 0, 1, 3, 0);    // cell 2: 3 of 400 pixels is under 1%
    const CellGrid grid = header_cell_grid(page);
    EXPECT_TRUE(grid[0]);
    EXPECT_FALSE(grid[1]);
    EXPECT_FALSE(grid[2]);
    // A cell in the lowest band, row-major index 15 * 12 + 11.
    paint(page, 235, 315, 2, 2, 0);
    EXPECT_TRUE(header_cell_grid(page)[191]);
}

TEST(SparsePagePair, OtherSizesAreResampledFirst) {
    codec::GrayImage source = white_page(480, 640);
    paint(source, 0, 0, 480, 20);
    const SparsePagePairAudit audit = compare_sparse_page_previews(source, white_page(100, 100));
    EXPECT_EQ(audit.verdict, "fail");
    EXPECT_EQ(audit.source_header_occupied_cells, 12u);
    // On an image smaller than the grid every band still covers at least one pixel.
    const CellGrid grid = header_cell_grid(codec::GrayImage{{0, 0, 0}, 3, 1});
    EXPECT_EQ(std::count(grid.begin(), grid.end(), true), 192);
}

class PreviewFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qm_sparse_pair_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::string write(const char* name, std::string_view bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    std::filesystem::path dir_;
};

TEST_F(PreviewFiles, LoadErrors) {
    const auto missing = audit_sparse_page_pair(path("none.png"), path("also_none.png"));
    ASSERT_FALSE(missing.is_ok());
    EXPECT_TRUE(missing.error().starts_with("failed to open preview PNG: ")) << missing.error();
    // The file at fault is named: the source preview, which is checked first.
    EXPECT_NE(missing.error().find("\"" + path("none.png") + "\""), std::string::npos) << missing.error();
    EXPECT_EQ(missing.error().find("also_none.png"), std::string::npos) << missing.error();

    const auto not_image = audit_sparse_page_pair(write("text.png", "not an image"), path("none.png"));
    ASSERT_FALSE(not_image.is_ok());
    EXPECT_EQ(not_image.error(), "failed to decode preview image: unrecognized image signature");

    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const auto fifo = load_audit_preview_gray(path("fifo"));
    ASSERT_FALSE(fifo.is_ok());
    EXPECT_TRUE(fifo.error().starts_with("failed to open preview PNG: ")) << fifo.error();
    const auto directory = load_audit_preview_gray(dir_.string());
    ASSERT_FALSE(directory.is_ok());
}

}  // namespace
}  // namespace qm::audit
