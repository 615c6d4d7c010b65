#include "base/packed_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace qm {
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

TEST(PackedBits, WritesChangeOnlyTheirField) {
    struct Case {
        std::uint64_t bit;
        std::uint32_t width;
        std::uint32_t value;
        std::array<std::uint8_t, 3> expected;  // from 0x5A 0x5A 0x5A
    };
    const Case cases[] = {
        {0, 1, 1, {0xDA, 0x5A, 0x5A}},   {7, 1, 1, {0x5B, 0x5A, 0x5A}},    {2, 2, 0b10, {0x6A, 0x5A, 0x5A}},
        {4, 4, 0xF, {0x5F, 0x5A, 0x5A}}, {8, 8, 0x00, {0x5A, 0x00, 0x5A}}, {4, 8, 0xFF, {0x5F, 0xFA, 0x5A}},
        {4, 16, 0x1234, {0x51, 0x23, 0x4A}},
        // Bits of the value above the width are not stored.
        {0, 4, 0x1F, {0xFA, 0x5A, 0x5A}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 3> data{0x5A, 0x5A, 0x5A};
        write_packed_bits(data.data(), c.bit, c.width, c.value);
        EXPECT_EQ(data, c.expected) << c.bit << "+" << c.width;
        EXPECT_EQ(read_packed_bits(data.data(), c.bit, c.width), c.value & ((1u << c.width) - 1));
    }
}

}  // namespace
}  // namespace qm
