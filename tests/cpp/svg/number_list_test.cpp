#include "svg/number_list.h"

#include <gtest/gtest.h>

namespace qm::svg {
namespace {

TEST(SvgNumberList, SeparatorsAndFailures) {
    EXPECT_EQ(parse_svg_number_list("1,0 0 , 0.5"), (std::vector<float>{1, 0, 0, 0.5f}));
    EXPECT_EQ(parse_svg_number_list(" +2e1\t-3.5 "), (std::vector<float>{20, -3.5f}));
    EXPECT_EQ(parse_svg_number_list(""), std::vector<float>{});
    EXPECT_EQ(parse_svg_number_list("1 x 2"), std::nullopt);
    EXPECT_EQ(parse_svg_number_list("1e999"), std::nullopt);
    EXPECT_EQ(parse_svg_number_list("inf"), std::nullopt);
    EXPECT_EQ(parse_svg_number_list("1..2"), std::nullopt);
}

}  // namespace
}  // namespace qm::svg
