#include "codec/resample.h"

#include <gtest/gtest.h>

namespace qm::codec {
namespace {

using Pairs = std::vector<std::pair<std::uint32_t, double>>;

void expect_pairs(const Pairs& actual, const Pairs& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first);
        EXPECT_DOUBLE_EQ(actual[i].second, expected[i].second);
    }
}

TEST(TriangleWeights, HalvingAndEnlarging) {
    const auto half = triangle_resample_weights(480, 240);
    expect_pairs(half[0], {{0, 0.5}, {1, 0.375}, {2, 0.125}});
    expect_pairs(half[100], {{199, 0.125}, {200, 0.375}, {201, 0.375}, {202, 0.125}});
    expect_pairs(half[239], {{477, 0.125}, {478, 0.375}, {479, 0.5}});
    const auto twice = triangle_resample_weights(120, 240);
    expect_pairs(twice[0], {{0, 1.0}});
    expect_pairs(twice[1], {{0, 0.75}, {1, 0.25}});
    expect_pairs(twice[2], {{0, 0.25}, {1, 0.75}});
    expect_pairs(twice[239], {{119, 1.0}});
    // Same length: each destination reads its own source.
    const auto same = triangle_resample_weights(320, 320);
    expect_pairs(same[17], {{17, 1.0}});
}

TEST(AuditPreview, Sizes) {
    GrayImage exact{std::vector<std::uint8_t>(240 * 320), 240, 320};
    for (std::size_t i = 0; i < exact.pixels.size(); ++i) exact.pixels[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(resample_to_audit_preview(exact), exact);

    const GrayImage empty = resample_to_audit_preview(GrayImage{{}, 0, 10});
    EXPECT_EQ(empty.width, 240u);
    EXPECT_EQ(empty.height, 320u);
    EXPECT_TRUE(empty.pixels.empty());

    const GrayImage flat = resample_to_audit_preview(GrayImage{std::vector<std::uint8_t>(97 * 33, 77), 97, 33});
    ASSERT_EQ(flat.pixels.size(), 240u * 320u);
    for (auto v : flat.pixels) ASSERT_EQ(v, 77);

    // 241 x 320: columns are resampled, rows pass through.
    GrayImage stripes{std::vector<std::uint8_t>(241 * 320), 241, 320};
    for (std::uint32_t y = 0; y < 320; ++y)
        for (std::uint32_t x = 0; x < 241; ++x) stripes.pixels[y * 241 + x] = static_cast<std::uint8_t>(y % 2 ? 200 : 0);
    const GrayImage out = resample_to_audit_preview(stripes);
    for (std::uint32_t y = 0; y < 320; ++y) EXPECT_EQ(out.pixels[y * 240 + 120], y % 2 ? 200 : 0);
}

TEST(AuditPreview, HalvingAveragesNeighbours) {
    // 480 x 640, columns alternating 0 and 200: each destination mixes 0.125, 0.375, 0.375,
    // 0.125 of 0/200/0/200 or 200/0/200/0, both 100.
    GrayImage im{std::vector<std::uint8_t>(480 * 640), 480, 640};
    for (std::uint32_t y = 0; y < 640; ++y)
        for (std::uint32_t x = 0; x < 480; ++x) im.pixels[y * 480 + x] = static_cast<std::uint8_t>(x % 2 ? 200 : 0);
    const GrayImage out = resample_to_audit_preview(im);
    EXPECT_EQ(out.pixels[10 * 240 + 100], 100);
    EXPECT_EQ(out.pixels[10 * 240 + 0], 75);  // 0.5 * 0 + 0.375 * 200 + 0.125 * 0
}

}  // namespace
}  // namespace qm::codec
