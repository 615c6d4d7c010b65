#include "base/hex_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(HexText, FixedAndTrimmedForms) {
    EXPECT_EQ(hex16(0xabcull), "0000000000000abc");
    EXPECT_EQ(hex16(0xfedcba9876543210ull), "fedcba9876543210");
    EXPECT_EQ(hex_trimmed(0xabcull), "abc");
    EXPECT_EQ(hex_trimmed(0), "0");
}

}  // namespace
}  // namespace qm
