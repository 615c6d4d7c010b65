#include "css/value_grid.h"

#include <gtest/gtest.h>

#include <string>

#include "css/value_length.h"
#include "grid_track_sizes.h"

namespace qm::css {
namespace {

using namespace grid_test;

using BreadthKind = TrackBreadth::Kind;

std::optional<std::vector<GridTrackSize>> parse(const std::string& text) {
    std::vector<GridTrackSize> out;
    if (!parse_grid_track_list(text, 0, out)) return std::nullopt;
    return out;
}

TEST(GridTracks, Lists) {
    using L = std::vector<GridTrackSize>;
    TrackBreadth fit{BreadthKind::FitContent, CssLength::absolute(canvas::pt_from_f32(150)), 0};
    struct Case {
        const char* text;
        std::optional<L> want;
    } cases[] = {
        {"10px 1fr auto", L{fixed(10), flex(1), kAutoTrack}},
        {"[a] 10px [b c] 1fr [d]", L{fixed(10), flex(1)}},
        {"repeat(2, 10px 1fr)", L{fixed(10), flex(1), fixed(10), flex(1)}},
        {"repeat(+3, 5px)", L{fixed(5), fixed(5), fixed(5)}},
        {"repeat(0, 10px)", std::nullopt},
        {"repeat(4097, 10px)", std::nullopt},
        {"repeat(-1, 10px)", std::nullopt},
        {"repeat(2)", std::nullopt},
        {"repeat(auto-fill, minmax(100px, 1fr))", L{GridTrackSize{length_breadth(100), fr(1)}}},
        {"repeat(2, [a])", std::nullopt},
        {"repeat(auto-fit, [a])", L{}},
        {"repeat(2, repeat(3, 1px))", L(6, fixed(1))},
        {"minmax(min-content, 2fr)", L{GridTrackSize{keyword_breadth(BreadthKind::MinContent), fr(2)}}},
        {"minmax(1fr, 100px)", L{GridTrackSize{fr(1), length_breadth(100)}}},
        {"minmax(10px)", std::nullopt},
        {"fit-content(200px)", L{GridTrackSize{keyword_breadth(BreadthKind::Auto), fit}}},
        {"fit-content(auto)", std::nullopt},
        {"-1fr", std::nullopt},
        {"1e999fr", std::nullopt},
        {"xfr", std::nullopt},
        {"0fr", L{flex(0)}},
        {"1.5fr", L{flex(1.5f)}},
        {"Auto", std::nullopt},
        {"REPEAT(2, 1px)", std::nullopt},
        {"", L{}},
        {"[only] [names]", L{}},
        {"max-content", L{GridTrackSize{keyword_breadth(BreadthKind::MaxContent), keyword_breadth(BreadthKind::MaxContent)}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.want) << c.text;
    auto big = parse("repeat(4096, 1px)");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 4096u);
}

TEST(GridTracks, BoundsOnExpansionAndNesting) {
    // Nine nested levels below the top are too deep; eight are fine.
    auto nested = [](int levels) {
        std::string s = "1px";
        for (int i = 0; i < levels; ++i) s = "repeat(1, " + s + ")";
        return s;
    };
    EXPECT_TRUE(parse(nested(8)).has_value());
    EXPECT_FALSE(parse(nested(9)).has_value());
    // Expansion is capped at 10,000 tracks per list.
    auto exact = parse("repeat(2500, 1px 2px 3px 4px)");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), kMaxGridTracks);
    EXPECT_FALSE(parse("repeat(2500, 1px 2px 3px 4px) 5px").has_value());
    EXPECT_FALSE(parse("repeat(4096, repeat(4096, repeat(4096, 1px)))").has_value());
}

TEST(GridTracks, OrNone) {
    EXPECT_EQ(parse_grid_track_list_or_none(" NONE "), std::vector<GridTrackSize>{});
    EXPECT_EQ(parse_grid_track_list_or_none("Auto"), std::vector<GridTrackSize>{kAutoTrack});
    EXPECT_EQ(parse_grid_track_list_or_none("REPEAT(2, 1PX)"), (std::vector<GridTrackSize>{fixed(1), fixed(1)}));
    EXPECT_FALSE(parse_grid_track_list_or_none("[a]").has_value());
    EXPECT_FALSE(parse_grid_track_list_or_none("").has_value());
    EXPECT_FALSE(parse_grid_track_list_or_none("bogus").has_value());
}

}  // namespace
}  // namespace qm::css

namespace qm::css {
namespace {

TEST(GridTracks, AutoFlowSide) {
    auto dense = parse_grid_auto_flow_side("auto-flow dense 100px");
    ASSERT_TRUE(dense);
    EXPECT_EQ(dense->dense, 2);
    EXPECT_EQ(dense->tracks, std::vector<GridTrackSize>{fixed(100)});
    auto bare = parse_grid_auto_flow_side("AUTO-FLOW");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->dense, 0);
    EXPECT_EQ(bare->tracks, std::vector<GridTrackSize>{kAutoTrack});
    EXPECT_FALSE(parse_grid_auto_flow_side("100px 200px").has_value());
    EXPECT_EQ(parse_grid_auto_flow_side("auto-flow 1fr 2fr")->tracks, (std::vector<GridTrackSize>{flex(1), flex(2)}));
    EXPECT_FALSE(parse_grid_auto_flow_side("auto-flow bogus").has_value());
}

}  // namespace
}  // namespace qm::css
