#include "trace/json_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qm::trace {
namespace {

TEST(JsonLine, MembersInOrderEachInItsForm) {
    struct Case {
        std::string got;
        std::string want;
    } cases[] = {
        {JsonLine().finish(), "{}"},
        {JsonLine("a.b").finish(), R"({"type":"a.b"})"},
        {JsonLine("t").text("s", "q\"\\\n\x01").finish(), R"({"type":"t","s":"q\"\\\n\u0001"})"},
        {JsonLine().boolean("y", true).boolean("n", false).null("z").finish(), R"({"y":true,"n":false,"z":null})"},
        {JsonLine().number("u", 18446744073709551615ull).number("i", -7).finish(),
         R"({"u":18446744073709551615,"i":-7})"},
        {JsonLine().number_or_null("a", 3).number_or_null("b", std::nullopt).finish(), R"({"a":3,"b":null})"},
        {JsonLine().number_if_present("a", std::nullopt).number_if_present("b", 4).finish(), R"({"b":4})"},
        {JsonLine().milliseconds("ms", 1.2345).milliseconds_or_null("none", std::nullopt).finish(),
         R"({"ms":1.234,"none":null})"},
        // A value that is no number would break the line: it is written as null.
        {JsonLine().milliseconds("nan", std::nan("")).finish(), R"({"nan":null})"},
        {JsonLine().raw("o", JsonLine().number("x", 1).finish()).raw("a", "[]").finish(), R"({"o":{"x":1},"a":[]})"},
        {JsonLine().text("k\"ey", "v").finish(), R"({"k\"ey":"v"})"},  // keys are escaped too
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(JsonLine, ArraysOfWrittenValues) {
    EXPECT_EQ(json_array({}), "[]");
    const std::vector<std::string> values = {"1", R"({"a":2})", "null"};
    EXPECT_EQ(json_array(values), R"([1,{"a":2},null])");
}

}  // namespace
}  // namespace qm::trace
