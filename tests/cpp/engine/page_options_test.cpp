#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "engine/option_parsing.h"
#include "engine_test_util.h"

namespace qm::engine {
namespace {

// The float the grammar yields for a whole number of milli-points.
float milli(std::int64_t count) { return static_cast<float>(count) / 1000.0f; }
using test::pt_milli;
using test::text;
OptionValue integer(std::int64_t v) { return OptionValue::integer(v); }
OptionDictEntry entry(OptionValue key, OptionValue value) { return {std::move(key), std::move(value)}; }

constexpr const char* kDimensionMessage =
    "page_width/page_height must be a number (points) or a string like '8.5in'/'210mm'";
constexpr const char* kMarginValueMessage =
    "page_margins values must be a number (points) or a dict like "
    "{'top':'20mm','right':'10mm','bottom':'10mm','left':'10mm'}";

TEST(LengthPoints, AcceptedTexts) {
    const struct {
        const char* text;
        std::int64_t milli_points;
    } cases[] = {
        {"210mm", 595276},   {"8.5in", 612000},  {"12", 12000},          {"12pt", 12000},
        {"16px", 12000},     {"1cm", 28346},     {" 12 MM ", 34016},     {"-5mm", -14173},
        {"+.5in", 36000},    {"5.", 5000},       {".5", 500},            {"0.0004999995", 1},
        {"0.0004999994", 0}, {"-0.0005", -1},    {"0.00049999949999", 0}, {"\xC2\xA0" "3pt\xE2\x80\x83", 3000},
        {"1.5 Pt", 1500},    {"0", 0},           {"007in", 504000},
    };
    for (const auto& c : cases) {
        const auto got = parse_length_points(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, milli(c.milli_points)) << c.text;
    }
}

TEST(LengthPoints, RejectedTexts) {
    const char* cases[] = {"1e", "1e3",  "12,5mm", "5 \xC2\xB5m", "12 pts", "1.2.3", "--5", "5-",  ".",    "",
                           "   ",  "+",      "-",           "-.",     "km",    "5km", "5 k", "in",   "5 in x",
                           "10000000000000000in",
                           "1234567890123456789012345678901234567890"};
    for (const char* text : cases) EXPECT_EQ(parse_length_points(text), std::nullopt) << text;
}

TEST(PageDimension, ConvertsEachKind) {
    EXPECT_EQ(page_dimension_from_py(std::nullopt).value(), std::nullopt);
    EXPECT_EQ(page_dimension_from_py(OptionValue::real(12.5)).value(), 12.5f);
    EXPECT_EQ(page_dimension_from_py(integer(7)).value(), 7.0f);
    EXPECT_EQ(page_dimension_from_py(OptionValue::boolean(true)).value(), 1.0f);
    EXPECT_EQ(page_dimension_from_py(text("8.5in")).value(), 612.0f);
    // An integer that only the 64-bit conversion takes.
    OptionValue big;
    big.as_i64 = 3;
    EXPECT_EQ(page_dimension_from_py(big).value(), 3.0f);

    EXPECT_EQ(page_dimension_from_py(text(" 5 km")).error().message, "Invalid length: \" 5 km\"");
    EXPECT_EQ(page_dimension_from_py(OptionValue::opaque()).error().message, kDimensionMessage);
    EXPECT_EQ(page_dimension_from_py(OptionValue::dictionary({})).error().message, kDimensionMessage);
}

TEST(PageSizeStep, SetsBothDimensions) {
    const struct {
        const char* label;
        OptionalValue width, height;
        PageSize size;
        bool given;
    } cases[] = {
        {"none", std::nullopt, std::nullopt, {default_page_width(), default_page_height()}, false},
        {"both", text("8.5in"), text("11in"), {pt_milli(612000), pt_milli(792000)}, true},
        {"bool and int", OptionValue::boolean(true), integer(2), {pt_milli(1000), pt_milli(2000)}, true},
        {"largest side", integer(14400), text("200in"), {pt_milli(14400000), pt_milli(14400000)}, true},
    };
    for (const auto& c : cases) {
        EngineOptions options;
        ASSERT_TRUE(read_page_size(options, c.width, c.height).is_ok()) << c.label;
        EXPECT_EQ(options.page_size, c.size) << c.label;
        EXPECT_EQ(options.page_size_given, c.given) << c.label;
    }
}

TEST(PageSizeStep, RefusesSizesNoPageCanHave) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        OptionalValue width, height;
        const char* message;
    } cases[] = {
        {text("8.5in"), text("tall"), "Invalid length: \"tall\""},
        {text("8.5in"), std::nullopt, "page_width was given without page_height; give both or neither"},
        {std::nullopt, integer(400), "page_height was given without page_width; give both or neither"},
        {integer(0), integer(400), "page_width must be greater than 0 and at most 14400 points, got 0.000"},
        {integer(300), OptionValue::real(-3.0),
         "page_height must be greater than 0 and at most 14400 points, got -3.000"},
        {text("-1mm"), integer(400), "page_width must be greater than 0 and at most 14400 points, got -2.835"},
        {OptionValue::real(nan), integer(400), "page_width must be greater than 0 and at most 14400 points, got nan"},
        {integer(400), OptionValue::real(inf), "page_height must be greater than 0 and at most 14400 points, got inf"},
        {OptionValue::real(1e9), integer(400),
         "page_width must be greater than 0 and at most 14400 points, got 1000000000.000"},
        {OptionValue::real(14400.01), integer(400),
         "page_width must be greater than 0 and at most 14400 points, got 14400.010"},
    };
    for (const auto& c : cases) {
        EngineOptions options;
        const auto result = read_page_size(options, c.width, c.height);
        ASSERT_FALSE(result.is_ok()) << c.message;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_FALSE(options.page_size_given) << c.message;
    }
}

TEST(PageMarginStep, NumbersTextsAndDicts) {
    const struct {
        const char* label;
        OptionValue value;
        PageMargins expected;
    } cases[] = {
        {"number", integer(20), uniform_margins(pt_milli(20000))},
        {"text", text("10mm"), uniform_margins(pt_milli(28346))},
        {"negative", OptionValue::real(-1.5), uniform_margins(pt_milli(-1500))},
        {"partial dict",
         OptionValue::dictionary({entry(text("top"), text("20mm"))}),
         {pt_milli(56693), Pt{}, Pt{}, Pt{}}},
        {"full dict with extra key",
         OptionValue::dictionary({entry(text("left"), integer(4)), entry(text("bottom"), integer(3)),
                                  entry(text("right"), integer(2)), entry(text("top"), integer(1)),
                                  entry(text("middle"), OptionValue::opaque())}),
         {pt_milli(1000), pt_milli(2000), pt_milli(3000), pt_milli(4000)}},
        {"int key is not a side", OptionValue::dictionary({entry(integer(1), integer(9))}), {}},
    };
    for (const auto& c : cases) {
        EngineOptions options;
        ASSERT_TRUE(read_page_margin(options, c.value).is_ok()) << c.label;
        EXPECT_EQ(options.page_margin, c.expected) << c.label;
        EXPECT_TRUE(options.page_margin_given) << c.label;
    }

    const struct {
        OptionValue value;
        std::string message;
    } errors[] = {
        {OptionValue::dictionary({entry(text("top"), OptionValue::opaque())}), kDimensionMessage},
        {OptionValue::dictionary({entry(text("right"), text("wide"))}), "Invalid length: \"wide\""},
        {OptionValue::opaque(), kMarginValueMessage},
        {text("1e3"), "Invalid length: \"1e3\""},
        {OptionValue::real(std::numeric_limits<double>::quiet_NaN()), "page_margin must be a finite length, got nan"},
        {OptionValue::dictionary({entry(text("left"), OptionValue::real(-std::numeric_limits<double>::infinity()))}),
         "page_margin[\"left\"] must be a finite length, got -inf"},
        {OptionValue::real(1e39), "page_margin must be a finite length, got inf"},
    };
    for (const auto& e : errors) {
        EngineOptions options;
        EXPECT_EQ(read_page_margin(options, e.value).error().message, e.message);
        EXPECT_FALSE(options.page_margin_given);
    }
    EngineOptions untouched;
    ASSERT_TRUE(read_page_margin(untouched, std::nullopt).is_ok());
    EXPECT_FALSE(untouched.page_margin_given);
}

TEST(PageMarginsStep, PageNumbersAndEachEntry) {
    using Map = std::map<std::uint32_t, PageMargins>;
    const auto m = [](std::int64_t points) { return uniform_margins(canvas::pt_from_milli(points * 1000)); };
    const struct {
        const char* label;
        std::vector<OptionDictEntry> entries;
        Map expected;
        bool repeat_last = false;
    } cases[] = {
        {"n alone sits above page 1", {entry(text("n"), integer(10))}, {{2, m(10)}}, true},
        {"each above the largest", {entry(integer(1), integer(5)), entry(integer(3), integer(7)), entry(text("each"), integer(9))},
         {{1, m(5)}, {3, m(7)}, {4, m(9)}}, true},
        {"each before the pages", {entry(text(" EACH "), integer(9)), entry(text("+7"), integer(1))},
         {{7, m(1)}, {8, m(9)}}, true},
        {"0 is page 1, later wins", {entry(integer(0), integer(5)), entry(integer(1), integer(6))}, {{1, m(6)}}},
        {"spellings of one page", {entry(text(" 01 "), integer(1)), entry(text("+1"), integer(2)), entry(text("1"), integer(3))},
         {{1, m(3)}}},
        {"largest page saturates", {entry(integer(4294967295), integer(1)), entry(text("n"), integer(2))},
         {{4294967295u, m(2)}}, true},
        {"empty dict", {}, {}},
    };
    for (const auto& c : cases) {
        EngineOptions options;
        ASSERT_TRUE(read_page_margins(options, OptionValue::dictionary(c.entries)).is_ok()) << c.label;
        EXPECT_EQ(options.page_margins, c.expected) << c.label;
        EXPECT_EQ(options.page_margin_given, !c.expected.empty()) << c.label;
        EXPECT_EQ(options.page_margins_repeat_last, c.repeat_last) << c.label;
    }

    constexpr const char* kKeysMessage = "page_margins keys must be integers (1, 2, ...) or strings ('n'/'each')";
    OptionValue negative_key;  // an int that no unsigned conversion takes
    negative_key.as_f64 = -1.0;
    negative_key.as_i64 = -1;
    const struct {
        OptionValue value;
        std::string message;
    } errors[] = {
        {text("n"), "page_margins must be a dict like {1: {'top':'30mm',...}, 2: 24, 'n': {'top':'20mm',...}}"},
        {OptionValue::dictionary({entry(negative_key, integer(5))}), kKeysMessage},
        {OptionValue::dictionary({entry(OptionValue::real(1.0), integer(5))}), kKeysMessage},
        {OptionValue::dictionary({entry(text("X "), integer(5))}),
         "page_margins key must be an int page number or 'n'/'each', got \"x\""},
        {OptionValue::dictionary({entry(text(" "), integer(5))}),
         "page_margins key must be an int page number or 'n'/'each', got \"\""},
        {OptionValue::dictionary({entry(text("+"), integer(5))}),
         "page_margins key must be an int page number or 'n'/'each', got \"+\""},
        {OptionValue::dictionary({entry(text("-1"), integer(5))}),
         "page_margins key must be an int page number or 'n'/'each', got \"-1\""},
        {OptionValue::dictionary({entry(text("4294967296"), integer(5))}),
         "page_margins key must be an int page number or 'n'/'each', got \"4294967296\""},
        {OptionValue::dictionary({entry(integer(1), OptionValue::opaque())}), kMarginValueMessage},
    };
    for (const auto& e : errors) {
        EngineOptions options;
        EXPECT_EQ(read_page_margins(options, e.value).error().message, e.message);
    }
}

}  // namespace
}  // namespace qm::engine
