#include "trace/pagination_marks.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace qm::trace {
namespace {

TEST(MarkerFields, SplitsAtBarsAndFirstEquals) {
    const MarkerFields fields = MarkerFields::parse("|a=1|b=x=y||c|a=2|e=|");
    EXPECT_EQ(fields.text("a"), "2");
    EXPECT_EQ(fields.text("b"), "x=y");
    EXPECT_EQ(fields.text("c"), std::nullopt);
    EXPECT_EQ(fields.text("e"), "");
    EXPECT_EQ(MarkerFields::parse("no fields here").text("no fields here"), std::nullopt);
    EXPECT_EQ(MarkerFields::parse(" a=1").text("a"), std::nullopt);
    EXPECT_EQ(MarkerFields::parse(" a=1").text(" a"), "1");
}

TEST(MarkerInteger, SignAndDigitsOnly) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {{"-1500", -1500}, {"+20", 20},   {"0", 0},
                          {" 1", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt},
                          {"9223372036854775808", std::nullopt}, {"+-1", std::nullopt},
                          {"-", std::nullopt}, {"12a", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_marker_integer(c.text), c.value);
    }
}

TEST(MarkerFields, NumericReads) {
    struct Case {
        std::string_view value;
        std::optional<std::int64_t> integer;
        std::optional<std::uint32_t> count;
    };
    const Case cases[] = {
        {"+5", 5, 5},
        {"-0", 0, 0},
        {" 5", std::nullopt, std::nullopt},
        {"5 ", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-5", std::nullopt, std::nullopt},
        {"--5", std::nullopt, std::nullopt},
        {"9223372036854775807", INT64_MAX, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-9223372036854775808", INT64_MIN, std::nullopt},
        {"-1", -1, std::nullopt},
        {"4294967295", 4294967295, 4294967295U},
        {"4294967296", 4294967296, std::nullopt},
    };
    for (const Case& c : cases) {
        const MarkerFields fields = MarkerFields::parse("v=" + std::string(c.value));
        EXPECT_EQ(fields.integer("v"), c.integer) << c.value;
        EXPECT_EQ(fields.count("v"), c.count) << c.value;
    }
}

TEST(MarkerFields, LengthsAndFlags) {
    const MarkerFields fields = MarkerFields::parse("a=1500|b=1|c=-250|t=true|z=01|o=1|e=");
    EXPECT_EQ(fields.length("a"), 1.5f);
    EXPECT_EQ(static_cast<double>(*fields.length("b")), 0.0010000000474974513);
    EXPECT_EQ(fields.length("c"), -0.25f);
    EXPECT_EQ(fields.length("t"), std::nullopt);
    EXPECT_TRUE(fields.flag("o"));
    for (const char* name : {"t", "z", "e", "missing"}) EXPECT_FALSE(fields.flag(name)) << name;
}

TEST(MarkerFields, UrlSafeBase64WithoutPadding) {
    struct Case {
        std::string_view value;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"cA", "p"},        {"YXxi", "a|b"},      {"QQ", "A"},           {"QR", std::nullopt},
        {"QQ==", std::nullopt}, {"Q", std::nullopt}, {"_w", std::nullopt}, {"", ""},
        {"Pz8", "??"},      {"Pz9", std::nullopt}, {"w7w", "\xc3\xbc"},  {"a+8", std::nullopt},
        {"a/8", std::nullopt}, {"P-8", std::nullopt}, {"Q Q", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkerFields::parse("v=" + std::string(c.value)).base64_text("v"), c.text) << c.value;
    }
    EXPECT_EQ(MarkerFields::parse("").base64_text("v"), std::nullopt);
}

TEST(Base64UrlUnpadded, RoundTripsEveryLength) {
    std::vector<std::uint8_t> bytes;
    for (int length = 0; length < 10; ++length) {
        const auto decoded = base64_url_decode_unpadded(base64_encode(bytes, kBase64UrlSafe, false));
        ASSERT_TRUE(decoded.has_value()) << length;
        EXPECT_EQ(*decoded, bytes);
        bytes.push_back(static_cast<std::uint8_t>(0xFB - length));
    }
}

TEST(BboxMarker, ReadsFourIntegers) {
    EXPECT_EQ(parse_bbox_marker("1000,2000,30000,40000"), (FlowableBox{1, 2, 30, 40}));
    EXPECT_EQ(parse_bbox_marker("1000,2000,-30000,40000,junk,more"), (FlowableBox{1, 2, -30, 40}));
    for (const char* bad : {"1,2,3", "1, 2,3,4", "", "1,2,3,", "a,1,2,3", "1,,2,3"}) {
        EXPECT_EQ(parse_bbox_marker(bad), std::nullopt) << bad;
    }
}

TEST(FlowableOverlaps, CountsMaterialPartialOverlapsOnly) {
    struct Case {
        const char* what;
        FlowableBox second;
        std::uint32_t expected;
    };
    const FlowableBox first{0, 0, 10, 10};
    const Case cases[] = {
        {"2 x 2 corner", {8, 8, 10, 10}, 1},
        {"3 x 1 strip", {7, 9, 10, 10}, 0},
        {"10 x 0.5 strip", {0, 9.5f, 10, 10}, 0},
        {"nested inside", {2, 2, 3, 3}, 0},
        {"identical", {0, 0, 10, 10}, 0},
        {"enclosing", {-5, -5, 30, 30}, 0},
        {"zero width inside", {5, 0, 0, 10}, 0},
        {"negative width", {12, 0, -5, 10}, 0},
        {"apart", {20, 20, 5, 5}, 0},
    };
    for (const Case& c : cases) {
        const FlowableBox boxes[] = {first, c.second};
        EXPECT_EQ(count_flowable_overlaps(boxes), c.expected) << c.what;
    }
    const FlowableBox three[] = {{0, 0, 10, 10}, {8, 0, 10, 10}, {16, 0, 10, 10}};
    EXPECT_EQ(count_flowable_overlaps(three), 2U);
}

TEST(TextOverlaps, CountsAllAndSamplesFirstFour) {
    std::vector<TextExtent> extents;
    for (int i = 0; i < 6; ++i) extents.push_back({0, 0, 20, 10});  // 15 overlapping pairs
    extents.push_back({100, 100, 110, 110});
    const TextOverlaps overlaps = find_text_overlaps(extents);
    EXPECT_EQ(overlaps.count, 15U);
    ASSERT_EQ(overlaps.samples.size(), 4U);
    EXPECT_EQ(overlaps.samples[0].first, 0U);
    EXPECT_EQ(overlaps.samples[3].second, 4U);
    EXPECT_EQ(overlaps.samples[0].overlap, (FlowableBox{0, 0, 20, 10}));

    const TextExtent thin[] = {{0, 0, 10, 10}, {9.5f, 0, 20, 10}, {0, 9.5f, 3, 12}};
    const TextOverlaps none = find_text_overlaps(thin);
    EXPECT_EQ(none.count, 0U);
    EXPECT_TRUE(none.samples.empty());
}

TEST(TextExcerpt, CutsAtFortyEightCharactersAndBlanksControls) {
    EXPECT_EQ(text_excerpt("a\tb\x7f" "c\xc2\x85" "d"), "a b c d");
    const std::string exact(48, 'x');
    EXPECT_EQ(text_excerpt(exact), exact);
    std::string long_text;
    for (int i = 0; i < 49; ++i) long_text += "\xc3\xa9";
    std::string expected;
    for (int i = 0; i < 48; ++i) expected += "\xc3\xa9";
    EXPECT_EQ(text_excerpt(long_text), expected + "...");
}

}  // namespace
}  // namespace qm::trace
