#include "pdfread/dpm_read.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using pdf::DpmList;
using pdf::DpmMap;
using pdf::DpmValue;

std::string nested_arrays(int levels, std::string_view inner) {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(levels), ']');
}

TEST(DpmRead, ConvertsEachKind) {
    const auto value = dpm_value_from_pdf_object(
        test::value_of("<< /b true /i -3 /r 1.5 /n /Caf#C3#A9 /s (x) /u <FEFF00410042> /a [1 [2]] /m << /k /v >> >>"), 0);
    const DpmValue expected{DpmMap{
        {"a", DpmValue{DpmList{DpmValue{std::int64_t{1}}, DpmValue{DpmList{DpmValue{std::int64_t{2}}}}}}},
        {"b", DpmValue{true}},
        {"i", DpmValue{std::int64_t{-3}}},
        {"m", DpmValue{DpmMap{{"k", DpmValue{std::string("v")}}}}},
        {"n", DpmValue{std::string("Caf\xC3\xA9")}},
        {"r", DpmValue{1.5}},
        {"s", DpmValue{std::string("x")}},
        {"u", DpmValue{std::string("AB")}},
    }};
    EXPECT_EQ(value, std::optional<DpmValue>(expected));
    EXPECT_EQ(dpm_value_from_pdf_object(test::value_of("/A#FFB"), 0), DpmValue{std::string("A\xEF\xBF\xBD" "B")});
}

TEST(DpmRead, WhatGivesNone) {
    const char* none_cases[] = {
        "null", "5 0 R", "[1 null]", "<< /A#FF 1 >>", "<< /k [1 <FEFFDC00>] >>",
    };
    for (const char* text : none_cases) EXPECT_EQ(dpm_value_from_pdf_object(test::value_of(text), 0), std::nullopt) << text;
    PdfObject stream(PdfStream{});
    EXPECT_EQ(dpm_value_from_pdf_object(stream, 0), std::nullopt);
    // Below a map at depth 0, arrays at depths 1 to 18 are read and one more is not.
    EXPECT_TRUE(dpm_value_from_pdf_object(test::value_of("<< /k " + nested_arrays(18, "") + " >>"), 0).has_value());
    EXPECT_EQ(dpm_value_from_pdf_object(test::value_of("<< /k " + nested_arrays(19, "") + " >>"), 0), std::nullopt);
}

}  // namespace
}  // namespace qm::pdfread
