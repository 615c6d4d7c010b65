#include <gtest/gtest.h>

#include "layout/flex/flex_flexing.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

struct EntrySpec {
    float grow = 0.0f;
    float shrink = 0.0f;
    std::optional<std::int64_t> min{};
    std::optional<std::int64_t> max{};
};

std::unique_ptr<FlexFlowable> line_of(const std::vector<EntrySpec>& entries, bool vertical = false) {
    std::vector<FlexItemInput> items;
    for (const EntrySpec& e : entries) {
        TestBox::Settings settings;
        if (e.min) (vertical ? settings.min_height : settings.min_width) = pts(*e.min);
        if (e.max) (vertical ? settings.max_height : settings.max_width) = pts(*e.max);
        items.push_back(flex_input(settings, e.grow, e.shrink));
    }
    return make_container(std::move(items));
}


TEST(FlexFlexing, ResolveFlexibleLengthsWorkedValues) {
    struct Case {
        const char* name;
        std::vector<EntrySpec> entries;
        std::vector<std::int64_t> sizes;
        std::int64_t target;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"grow 1 and 1", {{.grow = 1}, {.grow = 1}}, {50'000, 50'000}, 200'000, {100'000, 100'000}},
        {"grow 1 and 2 from zero", {{.grow = 1}, {.grow = 2}}, {0, 0}, 100'000, {33'333, 66'667}},
        {"a maximum on the first", {{.grow = 1, .max = 60}, {.grow = 1}}, {50'000, 50'000}, 200'000, {60'000, 140'000}},
        {"shrink by size", {{.shrink = 1}, {.shrink = 1}}, {100'000, 300'000}, 200'000, {50'000, 150'000}},
        {"a minimum stops the second", {{.shrink = 1}, {.shrink = 1, .min = 250}}, {100'000, 300'000}, 200'000,
         {0, 250'000}},
        {"clamped first, the other takes the rest", {{.grow = 1, .shrink = 1, .max = 50}, {.grow = 1, .shrink = 1}},
         {80'000, 80'000}, 160'000, {50'000, 110'000}},
        {"one milli-point of free space stays", {{.grow = 1}, {.grow = 1}}, {50'000, 50'000}, 100'001, {50'000, 50'000}},
        {"two milli-points are handed out", {{.grow = 1}, {.grow = 1}}, {50'000, 50'000}, 100'002, {50'001, 50'001}},
        {"no growers leave free space", {{}, {}}, {50'000, 50'000}, 200'000, {50'000, 50'000}},
    };
    for (const Case& c : cases) {
        auto flex = line_of(c.entries);
        std::vector<Pt> sizes = milli(c.sizes);
        flex_resolve_flexible_lengths(*flex, positions(c.entries.size()), sizes, mpt(c.target), pts(500), {});
        EXPECT_EQ(sizes, milli(c.expected)) << c.name;
    }
}

TEST(FlexFlexing, ResolveLeavesMismatchedListsAlone) {
    auto flex = line_of({{.grow = 1}, {.grow = 1}});
    std::vector<Pt> sizes = milli({1'000, 1'000, 1'000});
    flex_resolve_flexible_lengths(*flex, positions(2), sizes, pts(500), pts(500), {});
    EXPECT_EQ(sizes, milli({1'000, 1'000, 1'000}));
}

TEST(FlexFlexing, GridItemsInFixedColumnsKeepTheirSize) {
    auto flex = line_of({{.grow = 1, .max = 10}, {.grow = 1}});
    flex->set_grid_columns(2);
    flex->set_column_tracks({fixed_track(50), auto_track()});
    std::vector<Pt> sizes = milli({50'000, 50'000});
    flex_resolve_flexible_lengths(*flex, positions(2), sizes, pts(200), pts(500), {});
    EXPECT_EQ(sizes, milli({50'000, 150'000}));
}

TEST(FlexFlexing, GrowAndShrinkOfALine) {
    struct Case {
        const char* name;
        std::vector<EntrySpec> entries;
        std::vector<std::int64_t> sizes;
        std::int64_t space;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"grow 0.25 and 0.25 hand out half", {{.grow = 0.25f}, {.grow = 0.25f}}, {0, 0}, 100'000, {25'000, 25'000}},
        {"grow 1 and 3", {{.grow = 1}, {.grow = 3}}, {0, 0}, 100'000, {25'000, 75'000}},
        {"three grow 1 leave a milli-point", {{.grow = 1}, {.grow = 1}, {.grow = 1}}, {0, 0, 0}, 100'000,
         {33'333, 33'333, 33'333}},
        {"shrink 100 and 300 by 40", {{.shrink = 1}, {.shrink = 1}}, {100'000, 300'000}, 360'000, {90'000, 270'000}},
        {"shrink factors of 0.5 take half", {{.shrink = 0.25f}, {.shrink = 0.25f}}, {100'000, 100'000}, 160'000,
         {90'000, 90'000}},
        {"three 100 in 240", {{.shrink = 1}, {.shrink = 1}, {.shrink = 1}}, {100'000, 100'000, 100'000}, 240'000,
         {80'000, 80'000, 80'000}},
    };
    for (const Case& c : cases) {
        auto flex = line_of(c.entries);
        std::vector<Pt> main = milli(c.sizes);
        const std::vector<std::uint32_t> line = positions(c.entries.size());
        Pt sum;
        for (Pt size : main) sum = canvas::pt_add(sum, size);
        if (mpt(c.space) < sum) {
            flex_shrink_line(*flex, line, main, canvas::pt_sub(sum, mpt(c.space)));
        } else {
            const std::vector<Pt> base = main;
            flex_grow_line(*flex, line, line, base, main, canvas::pt_sub(mpt(c.space), sum));
        }
        EXPECT_EQ(main, milli(c.expected)) << c.name;
    }
}

TEST(FlexFlexing, GrowShareBelowFloorFindsTheEntriesToFreeze) {
    auto flex = line_of({{.grow = 1}, {.grow = 3}});
    const std::vector<Pt> floors = milli({30'000, 30'000});
    EXPECT_EQ(flex_grow_share_below_floor(*flex, positions(2), positions(2), 4.0f, pts(100), floors),
              (std::vector<std::uint32_t>{0}));
}

TEST(FlexFlexing, VerticalClampingRestoresTheTotal) {
    struct Case {
        const char* name;
        std::vector<EntrySpec> entries;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"a minimum on the first", {{.shrink = 1, .min = 150}, {.shrink = 1}}, {150'000, 50'000}},
        {"a maximum on the first", {{.grow = 1, .max = 60}, {.grow = 1}}, {60'000, 140'000}},
        {"both at their maximum stay short", {{.grow = 1, .max = 60}, {.grow = 1, .max = 120}}, {60'000, 120'000}},
        {"a maximum below the minimum counts as the minimum", {{.shrink = 1, .min = 120, .max = 90}, {.shrink = 1}},
         {120'000, 80'000}},
    };
    for (const Case& c : cases) {
        auto flex = line_of(c.entries, true);
        std::vector<Pt> main = milli({100'000, 100'000});
        flex_clamp_vertical_sizes(*flex, positions(2), main, pts(300), pts(200));
        EXPECT_EQ(main, milli(c.expected)) << c.name;
    }
}

}  // namespace
}  // namespace qm::layout::test
