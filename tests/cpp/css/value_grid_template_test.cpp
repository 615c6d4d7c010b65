#include "css/value_grid_template.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "grid_track_sizes.h"

namespace qm::css {
namespace {

using namespace grid_test;

using Names = LineNameLists;
using Cells = std::vector<std::optional<std::string>>;

TEST(GridTemplateShorthand, TrackForms) {
    auto t = parse_grid_template_shorthand("100px 1fr / 50px 50px");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows, (std::vector<GridTrackSize>{fixed(100), flex(1)}));
    EXPECT_EQ(t->columns, (std::vector<GridTrackSize>{fixed(50), fixed(50)}));
    EXPECT_EQ(t->row_names, (Names{{}, {}, {}}));
    EXPECT_EQ(t->areas, GridAreaRows{});

    auto named = parse_grid_template_shorthand("[top] 100px [bottom] / [left] 1fr [right]");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->row_names, (Names{{"top"}, {"bottom"}}));
    EXPECT_EQ(named->column_names, (Names{{"left"}, {"right"}}));
    for (const char* bad : {"100px 1fr", "none", "/ 1fr", "bogus / 1fr"})
        EXPECT_FALSE(parse_grid_template_shorthand(bad).has_value()) << bad;
}

TEST(GridTemplateShorthand, AreaForms) {
    auto t = parse_grid_template_shorthand("'a b' 40px 'c d' / 1fr 1fr");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows, (std::vector<GridTrackSize>{fixed(40), kAutoTrack}));
    EXPECT_EQ(t->areas, (GridAreaRows{Cells{"a", "b"}, Cells{"c", "d"}}));
    EXPECT_EQ(t->row_names, (Names{{}, {}, {}}));
    EXPECT_FALSE(parse_grid_template_shorthand("'a b' / 1fr").has_value());
    EXPECT_FALSE(parse_grid_template_shorthand("'a' 10px 20px / 1fr").has_value());
    auto junk = parse_grid_template_shorthand("'a' junk / 1fr");
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->rows, std::vector<GridTrackSize>{kAutoTrack});
    auto none_columns = parse_grid_template_shorthand("'a' [n] 10px / none");
    ASSERT_TRUE(none_columns);
    EXPECT_EQ(none_columns->rows, std::vector<GridTrackSize>{fixed(10)});
    EXPECT_TRUE(none_columns->columns.empty());
    EXPECT_FALSE(parse_grid_template_shorthand("'a b / 1fr").has_value());
}

TEST(GridAreaStrings, Validity) {
    EXPECT_EQ(parse_grid_area_strings("NONE"), GridAreaRows{});
    EXPECT_EQ(parse_grid_area_strings("'a . ..' \"a b c\""),
              (GridAreaRows{Cells{"a", std::nullopt, std::nullopt}, Cells{"a", "b", "c"}}));
    for (const char* bad : {"'a b' 'c'", "'a b a'", "'a' x 'b'", "''", "'a' 'b' 'a'", "'open"})
        EXPECT_FALSE(parse_grid_area_strings(bad).has_value()) << bad;
    EXPECT_TRUE(parse_grid_area_strings("'a a' 'a a' 'b b'").has_value());
    EXPECT_EQ(parse_grid_line_names("[A b] 10px repeat(2, 1fr) [c]"), (Names{{"a", "b"}, {}, {}, {"c"}}));
    EXPECT_EQ(parse_grid_line_names("[a] 10px repeat(2, [b] 20px [c]) [d]"),
              (Names{{"a"}, {"b"}, {"c", "b"}, {"c", "d"}}));
    EXPECT_EQ(parse_grid_line_names("1fr 2fr"), (Names{{}, {}, {}}));
    EXPECT_EQ(parse_grid_line_names("repeat(0, 10px)"), (Names{{}, {}}));
    EXPECT_EQ(parse_grid_line_names("repeat(auto-fill, 10px)"), (Names{{}, {}}));
    EXPECT_EQ(parse_grid_line_names("[First  Second] 10px bogus"), (Names{{"first", "second"}, {}}));
    // Nine nested repeat() levels are refused, eight accepted.
    auto nested = [](int levels) {
        std::string text = "10px";
        for (int i = 0; i < levels; ++i) text = "repeat(1, " + text + ")";
        return text;
    };
    EXPECT_EQ(parse_grid_line_names(nested(8)).size(), 2u);
    EXPECT_TRUE(parse_grid_line_names(nested(9)).empty());
    // Counts are capped: nested repetitions of names cannot grow without bound.
    const Names huge = parse_grid_line_names("repeat(4000000000, repeat(4000000000, [a b] 1px))");
    EXPECT_LE(huge.size(), kMaxGridTracks + 1);
    EXPECT_TRUE(parse_grid_line_names("repeat(2 10px)").empty());
}

}  // namespace
}  // namespace qm::css
