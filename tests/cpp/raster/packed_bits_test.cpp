#include "raster/packed_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace qm::raster {
namespace {

TEST(PackedBits, FieldsOfEveryWidthAtAnyOffset) {
    // 1010 1011 1100 1101 1110 1111 0001 0010 0011 0100
    const std::array<std::uint8_t, 5> data{0xAB, 0xCD, 0xEF, 0x12, 0x34};
    struct Case {
        std::uint64_t bit;
        std::uint32_t width;
        std::uint32_t value;
    };
    const Case cases[] = {
        {0, 1, 1},           {1, 1, 0},           {6, 2, 0b11},          {4, 4, 0xB},
        {8, 8, 0xCD},        {4, 8, 0xBC},        {0, 12, 0xABC},        {12, 12, 0xDEF},
        {8, 16, 0xCDEF},     {0, 24, 0xABCDEF},   {0, 32, 0xABCDEF12},   {8, 32, 0xCDEF1234},
        {3, 32, 0x5E6F7891}, {7, 5, 0b11100},     {39, 1, 0},            {10, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(read_packed_bits(data.data(), c.bit, c.width), c.value) << c.bit << "+" << c.width;
}

}  // namespace
}  // namespace qm::raster
