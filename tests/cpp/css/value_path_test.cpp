#include "css/value_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/value_length.h"
#include "css/value_position.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using SegmentKind = PathSegment::Kind;
using Anchor = ControlPointAnchor;


PathSegment seg(SegmentKind kind, float x = 0, float y = 0) { return PathSegment{kind, {}, {}, {}, {}, pt(x), pt(y)}; }

std::vector<std::string> words(std::initializer_list<const char*> w) { return {w.begin(), w.end()}; }

TEST(PathFunction, PathDataIsCssPixelsConvertedToPoints) {
    auto p = parse_path_shape_function("path('M 0 0 L 10 0 L 10 10 Z')");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->source, "M 0 0 L 10 0 L 10 10 Z");
    EXPECT_EQ(p->segments, (std::vector<PathSegment>{seg(SegmentKind::MoveTo), seg(SegmentKind::LineTo, 7.5f, 0),
                                                     seg(SegmentKind::LineTo, 7.5f, 7.5f), seg(SegmentKind::ClosePath)}));
    EXPECT_EQ(p->fill_rule, FillRule::Nonzero);
    EXPECT_FALSE(p->fill_rule_explicit);

    // Curves keep all six coordinates; a coordinate that overflows is no geometry (0).
    auto c = parse_path_shape_function("path(\"M0 0 C 4 8 12 16 20 1e39\")");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->segments.size(), 2u);
    EXPECT_EQ(c->segments[1], (PathSegment{SegmentKind::CurveTo, pt(3), pt(6), pt(9), pt(12), pt(15), pt(0)}));
}

TEST(PathFunction, FillRuleSourceAndInvalidForms) {
    struct Case {
        const char* text;
        bool valid;
        FillRule rule;
        bool explicit_rule;
        const char* source;
    } cases[] = {
        {"path(evenodd, 'M0 0 H10 V10 Z')", true, FillRule::Evenodd, true, "M0 0 H10 V10 Z"},
        {"path(EVENODD 'M0 0 H10 V10 Z')", true, FillRule::Evenodd, true, "M0 0 H10 V10 Z"},
        {"path(evenodd,'M0 0 H10 V10 Z')", true, FillRule::Evenodd, true, "M0 0 H10 V10 Z"},
        {"path(nonzero, 'M0 0 H10')", true, FillRule::Nonzero, true, "M0 0 H10"},
        {"PATH(M 0 0 L 10 10)", true, FillRule::Nonzero, false, "M 0 0 L 10 10"},
        {"path('M0 0 L \\'1 1')", true, FillRule::Nonzero, false, "M0 0 L '1 1"},
        // "evenoddish" is no fill rule: the whole text is path data, which does not read.
        {"path(evenoddish 'M0 0')", false, {}, false, nullptr},
        {"path('M 0 0' x)", false, {}, false, nullptr},
        {"path('')", false, {}, false, nullptr},
        {"path()", false, {}, false, nullptr},
        {"path(evenodd)", false, {}, false, nullptr},
        {"path('#')", false, {}, false, nullptr},
        {"path('M 0 0'", false, {}, false, nullptr},
        {"circle(10px)", false, {}, false, nullptr},
    };
    for (const auto& c : cases) {
        auto p = parse_path_shape_function(c.text);
        ASSERT_EQ(p.has_value(), c.valid) << c.text;
        if (!p) continue;
        EXPECT_EQ(p->fill_rule, c.rule) << c.text;
        EXPECT_EQ(p->fill_rule_explicit, c.explicit_rule) << c.text;
        EXPECT_EQ(p->source, c.source) << c.text;
    }
}

TEST(ShapeFunction, StartPointFillRuleAndCommands) {
    auto s = parse_shape_function("shape(from 0 0, line to 100% 0, line to 100% 100%, close)");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->start_x, len("0"));
    EXPECT_EQ(s->start_y, len("0"));
    EXPECT_EQ(s->commands, (std::vector<ShapeCommand>{{ShapeCommand::Line{pct(1), len("0"), false}},
                                                      {ShapeCommand::Line{pct(1), pct(1), false}},
                                                      {ShapeCommand::Close{}}}));
    EXPECT_FALSE(s->fill_rule_explicit);

    auto e = parse_shape_function("shape(evenodd from left top, close)");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->fill_rule, FillRule::Evenodd);
    EXPECT_TRUE(e->fill_rule_explicit);
    EXPECT_EQ(e->start_x, pct(0));

    for (const char* invalid : {"shape(from 0 0)", "shape(evenodd, from 0 0, close)", "shape(evenodd, close)",
                                "shape(0 0, close)", "shape(from 1px 2px 3px, close)", "shape(from 0 0, quad to 0 0)",
                                "shape(from 0 0, close, line by 1px)", "shape(from 0 0, close x)", "shape()"}) {
        EXPECT_FALSE(parse_shape_function(invalid)) << invalid;
    }
}

TEST(ShapeFunction, EachCommandForm) {
    using SC = ShapeCommand;
    const ControlPoint c5_0{len("5px"), len("0"), Anchor::Start};
    struct Case {
        const char* command;
        std::optional<ShapeCommand> want;
    } cases[] = {
        {"move by 1px 2px", SC{SC::Move{len("1px"), len("2px"), true}}},
        {"line by 10px 20px", SC{SC::Line{len("10px"), len("20px"), true}}},
        {"line by 10px", std::nullopt},
        {"line by 1px 2px 3px", std::nullopt},
        {"line by left top", std::nullopt},
        {"line to left top", SC{SC::Line{pct(0), pct(0), false}}},
        {"LINE TO right 5px bottom 10%", SC{SC::Line{complement_length(len("5px")), complement_length(len("10%")), false}}},
        {"line to 10px 20px 30px", std::nullopt},
        {"line at 1px 2px", std::nullopt},
        {"hline to right", SC{SC::HLine{pct(1), false}}},
        {"hline by -5px", SC{SC::HLine{len("-5px"), true}}},
        {"hline by 5px 6px", std::nullopt},
        {"hline to top", std::nullopt},
        {"vline to center", SC{SC::VLine{pct(0.5f), false}}},
        {"vline by 2em", SC{SC::VLine{len("2em"), true}}},
        {"curve to 10px 10px with 5px 0", SC{SC::Curve{len("10px"), len("10px"), c5_0, std::nullopt, false}}},
        {"curve to 10px 10px with 5px 0 / 10px 5px from end",
         SC{SC::Curve{len("10px"), len("10px"), c5_0, ControlPoint{len("10px"), len("5px"), Anchor::End}, false}}},
        {"curve by 1px 1px with right bottom",
         SC{SC::Curve{len("1px"), len("1px"), ControlPoint{pct(1), pct(1), Anchor::Origin}, std::nullopt, true}}},
        {"curve to 10px 10px", std::nullopt},
        {"curve to 1px 1px with a / b / c", std::nullopt},
        {"curve to 1px 1px with 1px 2px from middle", std::nullopt},
        // A one-token position is a point; "with" right after "to" leaves no end point.
        {"curve to 1px with 1px 2px",
         SC{SC::Curve{len("1px"), pct(0.5f), ControlPoint{len("1px"), len("2px"), Anchor::Start}, std::nullopt, false}}},
        {"curve to with 1px 2px 3px", std::nullopt},
        {"smooth to 10px 10px", SC{SC::Smooth{len("10px"), len("10px"), std::nullopt, false}}},
        {"smooth to 10px 10px with left top",
         SC{SC::Smooth{len("10px"), len("10px"), ControlPoint{pct(0), pct(0), Anchor::Origin}, false}}},
        {"smooth to 10px 10px with", std::nullopt},
        {"smooth to with 1px 1px", std::nullopt},
        {"arc to 10px 10px of 5px", SC{SC::Arc{len("10px"), len("10px"), len("5px"), len("5px"), 0, false, false, false}}},
        {"arc by 10px 10px of 5px 8px large cw rotate 90deg",
         SC{SC::Arc{len("10px"), len("10px"), len("5px"), len("8px"), 90.0f, true, true, true}}},
        {"arc to 1px 1px of 5px ccw small rotate 0.25turn",
         SC{SC::Arc{len("1px"), len("1px"), len("5px"), len("5px"), 90.0f, false, false, false}}},
        {"arc to 10px 10px of 5px cw ccw", std::nullopt},
        {"arc to 10px 10px of 5px large small", std::nullopt},
        {"arc to 10px 10px of 5px rotate", std::nullopt},
        {"arc to 10px 10px of 5px rotate 1deg rotate 2deg", std::nullopt},
        {"arc to 10px 10px of 5px rotate 45", std::nullopt},
        // A rotation too large for a float reaches no geometry.
        {"arc to 10px 10px of 5px rotate 3e38turn", std::nullopt},
        {"arc to 10px 10px of", std::nullopt},
        {"arc to 10px 10px of 5px 6px 7px", std::nullopt},
        {"close", SC{SC::Close{}}},
    };
    for (const auto& c : cases) {
        auto s = parse_shape_function(std::string("shape(from 0 0, ") + c.command + ")");
        if (!c.want) {
            EXPECT_FALSE(s) << c.command;
            continue;
        }
        ASSERT_TRUE(s) << c.command;
        ASSERT_EQ(s->commands.size(), 1u) << c.command;
        EXPECT_EQ(s->commands[0], *c.want) << c.command;
    }
}

TEST(ShapeFunction, ControlPointsAndKeywords) {
    EXPECT_EQ(parse_by_to_keyword("BY"), true);
    EXPECT_EQ(parse_by_to_keyword("to"), false);
    EXPECT_EQ(parse_by_to_keyword("at"), std::nullopt);

    EXPECT_EQ(parse_shape_control_point(words({"1px", "2px", "from", "origin"})),
              (ControlPoint{len("1px"), len("2px"), Anchor::Origin}));
    EXPECT_EQ(parse_shape_control_point(words({"left", "2px", "from", "end"})), std::nullopt);
    EXPECT_EQ(parse_shape_control_point(words({"center"})), (ControlPoint{pct(0.5f), pct(0.5f), Anchor::Origin}));
    EXPECT_EQ(parse_shape_control_point(words({})), std::nullopt);

    EXPECT_EQ(parse_shape_coordinate_pair(words({"bottom", "right"}), false), (ShapePoint{pct(1), pct(1)}));
    EXPECT_EQ(parse_shape_coordinate_pair(words({"1px", "2px"}), true), (ShapePoint{len("1px"), len("2px")}));
}

}  // namespace
}  // namespace qm::css
