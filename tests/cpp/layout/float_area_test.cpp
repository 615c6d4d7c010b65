#include "layout/float_area.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "container_test_kinds.h"

namespace qm::layout {
namespace {

using test::pt;
using Side = FloatPlacementSide;

struct Float {
    Side side;
    double width, height, top;
};

TEST(FloatArea, PlacesFloatsBesideAndBelowEachOther) {
    struct Case {
        const char* name;
        std::vector<Float> floats;
        // left, top of the last float.
        double left, top;
    };
    const Case cases[] = {
        {"a second left float stands right of the first", {{Side::Left, 100, 50, 0}, {Side::Left, 80, 30, 0}}, 100, 0},
        {"a right float against the right edge beside a left one",
         {{Side::Left, 100, 50, 0}, {Side::Right, 120, 30, 0}}, 180, 0},
        {"too wide to stand beside: below the float in the way",
         {{Side::Left, 200, 50, 0}, {Side::Left, 150, 30, 0}}, 0, 50},
        {"never left of a float beside it: below every float in the way",
         {{Side::Left, 100, 20, 0}, {Side::Left, 100, 60, 0}, {Side::Left, 150, 10, 0}}, 0, 60},
        {"never above an earlier float",
         {{Side::Left, 100, 50, 0}, {Side::Right, 250, 30, 0}, {Side::Left, 40, 10, 0}}, 0, 50},
        {"its own static position when lower", {{Side::Left, 100, 50, 0}, {Side::Left, 100, 50, 70}}, 0, 70},
        {"a float wider than the box starts at the left edge", {{Side::Right, 300, 10, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatArea area(pt(300));
        FloatBox last;
        for (const Float& f : c.floats) last = area.place(f.side, WrapSize{pt(f.width), pt(f.height)}, pt(f.top));
        EXPECT_EQ(last.left, pt(c.left));
        EXPECT_EQ(last.top, pt(c.top));
    }
}

TEST(FloatArea, BandIsTheRoomBetweenTheFloatsAtAHeight) {
    FloatArea area(pt(300));
    EXPECT_FALSE(area.band_at(Pt{}).has_value());
    area.place(Side::Left, WrapSize{pt(100), pt(50)}, Pt{});
    area.place(Side::Right, WrapSize{pt(60), pt(30)}, Pt{});
    // A float pushed down by the one above it starts a band of its own.
    area.place(Side::Right, WrapSize{pt(250), pt(20)}, Pt{});
    const struct {
        double y;
        std::optional<FloatBand> band;
    } cases[] = {
        {0, FloatBand{pt(100), pt(240), pt(30)}},
        {29, FloatBand{pt(100), pt(240), pt(30)}},
        {30, FloatBand{pt(100), pt(300), pt(50)}},
        {50, FloatBand{Pt{}, pt(50), pt(70)}},
        {70, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(area.band_at(pt(c.y)), c.band);
    }
}

}  // namespace
}  // namespace qm::layout
