#include "fonts/filter_number.h"

#include <gtest/gtest.h>

namespace qm::fonts {
namespace {

TEST(FilterAttributeNumber, ParsingTable) {
    struct Case {
        std::optional<std::string> text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {std::nullopt, 1.0f},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {" 0.5 ", 0.5f},
        {"\t-2e1\n", -20.0f},
        {"+.25", 0.25f},
        {"50%", std::nullopt},
        {"1e40", std::nullopt},
        {"1e400", std::nullopt},
        {"1e-400", 0.0f},  // below the f32 range: finite, reads as zero
        {"1000000000000000000000000000000000000000000000000e-2", std::nullopt},
        {"1 2", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_filter_attribute_number(c.text, 1.0f), c.value) << c.text.value_or("<absent>");
}

}  // namespace
}  // namespace qm::fonts
