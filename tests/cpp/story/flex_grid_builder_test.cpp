#include <gtest/gtest.h>

#include <string>

#include "css/value_grid.h"
#include "golden.h"
#include "layout/expanded_width_flowable.h"
#include "layout/grid/grid_limits.h"
#include "layout/small_flowables.h"
#include "story/style_fixups.h"
#include "story_build_support.h"
#include "story_test_util.h"

namespace qm::story {
namespace {

using canvas::Pt;
using css::CssLength;
using layout::FlexFlowable;
using testing::all_of_kind;
using testing::StoryFixture;
using testing::milli;

// The story of `html` with `css`, kept with its first (outermost) flex container.
struct Built {
    explicit Built(std::string_view html, std::string_view css = "") : story(StoryFixture(css).build(html)) {
        const auto all = all_of_kind<FlexFlowable>(story);
        if (!all.empty()) flex = all.front();
    }
    const layout::Flowable& child(std::size_t i) const { return *flex->items[i].child; }
    Story story;
    const FlexFlowable* flex = nullptr;
};

std::string children(int n, std::string_view tag = "div") {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<" + std::string(tag) + ">c" + std::to_string(i) + "</" + std::string(tag) + ">";
    return out;
}

TEST(FlexGridBuilder, StoryDumps) {
    const std::string html =
        "<div class=cards><div>one</div><div>two two</div><div>three three three</div></div>"
        "<div class=wrap><span>a</span>text<span>b</span></div>"
        "<div class=areas><div class=hd>head</div><div class=nav>nav</div><div class=main>main</div></div>"
        "<div class=span3><div class=s>wide</div><div>x</div><div>y</div></div>"
        "<div class=stack><div class=p1>a</div><div class=p2>b</div></div>";
    const std::string css =
        ".cards{display:flex;gap:8px;background:#eee} .wrap{display:flex;flex-flow:row-reverse wrap;row-gap:4px}"
        ".areas{display:grid;grid-template-columns:100px 1fr;grid-template-areas:'hd hd' 'nav main';column-gap:10px}"
        ".hd{grid-area:hd} .nav{grid-area:nav} .main{grid-area:main}"
        ".span3{display:grid;grid-template-columns:100px 100px 50px;column-gap:10px} .s{grid-column:2 / span 2}"
        ".stack{display:grid} .p1,.p2{grid-area:1 / 1} .p1{position:relative;z-index:2}";
    testing::expect_golden("flex_grid_containers", StoryFixture(css).dump_of(html));
}

TEST(FlexGridBuilder, AxesFollowDirectionAndWritingMode) {
    struct Case {
        const char* css;
        bool main_vertical, main_reversed, cross_reversed;
    } cases[] = {
        {"display:flex", false, false, false},
        {"display:flex;direction:rtl", false, true, false},
        {"display:flex;flex-direction:row-reverse", false, true, false},
        {"display:flex;flex-direction:column;direction:rtl", true, false, true},
        {"display:flex;flex-direction:column-reverse", true, true, false},
        {"display:flex;writing-mode:vertical-rl", true, false, true},
        {"display:flex;writing-mode:vertical-lr;flex-direction:row-reverse", true, true, false},
        {"display:flex;writing-mode:vertical-rl;flex-direction:column", false, true, false},
        {"display:flex;writing-mode:vertical-rl;flex-direction:column-reverse;direction:rtl", false, false, true},
        {"display:grid;direction:rtl", false, true, false},
        {"display:grid;writing-mode:vertical-rl;direction:rtl", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        const Built b("<div class=c><p>x</p></div>", std::string(".c{") + c.css + "}");
        ASSERT_NE(b.flex, nullptr);
        EXPECT_EQ(b.flex->main_axis_vertical, c.main_vertical);
        EXPECT_EQ(b.flex->main_reversed, c.main_reversed);
        EXPECT_EQ(b.flex->cross_reversed, c.cross_reversed);
    }
}

TEST(FlexGridBuilder, ContainerSettings) {
    const Built plain("<div class=c><p>x</p></div>", ".c{display:flex}");
    EXPECT_FALSE(plain.flex->multi_line);
    EXPECT_FALSE(plain.flex->grid_columns.has_value());
    // align-items normal behaves as stretch: equal-height items by default.
    EXPECT_EQ(plain.flex->align_items, layout::kAlignStretch);
    EXPECT_EQ(plain.flex->justify_items, layout::kAlignStretch);
    EXPECT_FALSE(plain.flex->definite_height);
    EXPECT_FALSE(plain.flex->height_limited);

    const Built set("<div class=c><p>x</p></div>",
                    ".c{display:inline-flex;flex-wrap:wrap-reverse;align-items:center;justify-content:space-between;"
                    "align-content:end;height:50px;max-height:80px;row-gap:4px;column-gap:12px}");
    EXPECT_TRUE(set.flex->multi_line);
    EXPECT_TRUE(set.flex->wrap_reverse);
    EXPECT_EQ(set.flex->align_items, layout::kAlignCenter);
    EXPECT_EQ(set.flex->justify_content, layout::kDistributeSpaceBetween);
    EXPECT_EQ(set.flex->align_content, layout::kDistributeEnd);
    EXPECT_TRUE(set.flex->definite_height);
    EXPECT_TRUE(set.flex->height_limited);
    EXPECT_TRUE(set.flex->inline_level);
    EXPECT_EQ(set.flex->vertical_gap, CssLength::absolute(milli(3000)));
    EXPECT_EQ(set.flex->horizontal_gap, CssLength::absolute(milli(9000)));

    // In a vertical writing mode the gaps exchange axes, whatever the flex direction.
    const Built vertical("<div class=c><p>x</p></div>",
                         ".c{display:flex;flex-direction:column;writing-mode:vertical-lr;row-gap:4px;column-gap:8px}");
    EXPECT_EQ(vertical.flex->vertical_gap, CssLength::absolute(milli(6000)));
    EXPECT_EQ(vertical.flex->horizontal_gap, CssLength::absolute(milli(3000)));
}

TEST(FlexGridBuilder, ItemValuesFromTheChildren) {
    const Built b("<div class=c><div class=a>a</div><div class=b>b</div><div>c</div>tail</div>",
                  ".c{display:flex} .a{flex:2 0 40px;align-self:center;order:2} .b{width:100px;justify-self:end}");
    ASSERT_EQ(b.flex->items.size(), 4u);
    // CSS order moves the first child last; positions follow the stored order.
    const layout::FlexItem& b_item = b.flex->items[0];
    EXPECT_EQ(b_item.basis, CssLength::absolute(milli(75000)));
    EXPECT_EQ(b_item.grow, 0.0f);
    EXPECT_EQ(b_item.shrink, 1.0f);
    EXPECT_EQ(b_item.justify_self, layout::kAlignEnd);
    EXPECT_EQ(b_item.align_self, layout::kAlignAuto);
    const layout::FlexItem& a_item = b.flex->items[3];
    EXPECT_EQ(a_item.basis, CssLength::absolute(milli(30000)));
    EXPECT_EQ(a_item.grow, 2.0f);
    EXPECT_EQ(a_item.shrink, 0.0f);
    EXPECT_EQ(a_item.align_self, layout::kAlignCenter);
    // The text child is an anonymous item with no alignment of its own.
    EXPECT_EQ(b.flex->items[2].align_self, layout::kAlignAuto);

    // A definite width is the basis in a row container, not in a column one.
    const Built column("<div class=c><div class=b>b</div></div>", ".c{display:flex;flex-direction:column} .b{width:100px}");
    EXPECT_EQ(column.flex->items[0].basis, std::nullopt);
}

TEST(FlexGridBuilder, NestedContainersSortByTheirOwnOrder) {
    const Built b("<div class=c><div>a</div><div class=inner><span>x</span></div></div>",
                  ".c{display:flex} .inner{display:flex;order:-1}");
    ASSERT_EQ(b.flex->items.size(), 2u);
    EXPECT_NE(dump(b.child(0)).find("FlexFlowable"), std::string::npos);
    EXPECT_EQ(dump(b.child(1)).find("FlexFlowable"), std::string::npos);
}

TEST(FlexGridBuilder, GridColumnCounts) {
    struct Case {
        const char* css;
        int children;
        std::uint32_t columns;
        std::size_t items;
    } cases[] = {
        {"", 5, 1, 5},
        {"grid-template-columns:repeat(auto-fill, 100px);width:350px", 4, 3, 6},
        {"grid-template-columns:repeat(auto-fit, 100px);width:350px", 2, 2, 2},
        {"grid-template-columns:1fr 1fr 1fr", 4, 3, 6},
        {"grid-template-columns:1fr 1fr 1fr", 0, 3, 3},
        {"grid-template-areas:'a b c' 'd e f'", 1, 3, 3},
        // Hostile counts are capped: no allocation follows an author number.
        {"grid-template-columns:repeat(auto-fill, repeat(4096, 0px));width:100px", 1, 8192, 8192},
        {"grid-template-columns:repeat(100000, 1fr)", 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        const Built b("<div class=g>" + children(c.children) + "</div>", std::string(".g{display:grid;") + c.css + "}");
        ASSERT_NE(b.flex, nullptr);
        EXPECT_EQ(b.flex->grid_columns, c.columns);
        EXPECT_EQ(b.flex->items.size(), c.items);
        EXPECT_EQ(b.flex->column_tracks.size(), c.columns);
        EXPECT_TRUE(b.flex->multi_line);
    }
}

// A width only the layout knows leaves one repetition to the story and the count to the layout,
// as long as the count moves nothing but where rows end.
TEST(FlexGridBuilder, AutoRepeatWithoutAWidthIsCountedAtLayout) {
    struct Case {
        const char* css;
        const char* item_css;
        std::optional<CssLength> repetition;
    } cases[] = {
        {"grid-template-columns:repeat(auto-fill, minmax(80pt, 1fr))", "", CssLength::absolute(milli(80000))},
        {"grid-template-columns:repeat(auto-fit, 25%);max-width:300pt", "", CssLength::percent(0.25f)},
        {"grid-template-columns:repeat(auto-fill, 100px);width:50%", "", CssLength::absolute(milli(75000))},
        {"grid-template-columns:repeat(auto-fill, 100px 50px)", "", CssLength::absolute(milli(75000))},
        {"grid-template-columns:10px repeat(auto-fill, 100px) 20px", "", CssLength::absolute(milli(75000))},
        {"grid-template-columns:repeat(auto-fill, 100px) 20px", ".g>div{width:10px}", std::nullopt},
        {"grid-template-columns:repeat(auto-fill, minmax(auto, 1fr))", "", std::nullopt},
        {"grid-template-columns:repeat(auto-fill, 100px);grid-auto-flow:column", "", std::nullopt},
        {"grid-template-columns:repeat(auto-fill, 100px);grid-template-rows:20px 40px", "", std::nullopt},
        {"grid-template-columns:repeat(auto-fill, 100px)", ".g>div{grid-column:span 2}", std::nullopt},
        {"grid-template-columns:repeat(auto-fill, 100px)", ".g>div{grid-row-start:2}", std::nullopt},
        {"grid-template-columns:repeat(auto-fill, 100px)", ".g>div{position:absolute}", std::nullopt},
        {"grid-template-columns:repeat(auto-fill, 100px);width:350px", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css + std::string(" ") + c.item_css);
        const Built b("<div class=g>" + children(3) + "</div>",
                      std::string(".g{display:grid;") + c.css + "}" + c.item_css);
        ASSERT_NE(b.flex, nullptr);
        ASSERT_EQ(b.flex->auto_columns.has_value(), c.repetition.has_value());
        if (!c.repetition) continue;
        EXPECT_EQ(b.flex->auto_columns->repeated.front().breadth, *c.repetition);
        EXPECT_EQ(b.flex->grid_columns, b.flex->auto_columns->leading.size() + b.flex->auto_columns->repeated.size() +
                                            b.flex->auto_columns->trailing.size());
        EXPECT_EQ(b.flex->auto_columns->items, 3u);
    }
}

TEST(FlexGridBuilder, PlacementWidensTheGrid) {
    const Built b("<div class=g><div class=x>x</div></div>",
                  ".g{display:grid;grid-template-columns:10px 20px;grid-auto-columns:30px} .x{grid-column-start:4}");
    EXPECT_EQ(b.flex->grid_columns, 4u);
    EXPECT_EQ(b.flex->column_tracks.records().at(3), layout::GridTrackRecord::fixed(milli(22500)));
    EXPECT_NE(dynamic_cast<const layout::Spacer*>(&b.child(0)), nullptr);
    EXPECT_EQ(dynamic_cast<const layout::Spacer*>(&b.child(3)), nullptr);

    const Built far("<div class=g><div class=x>x</div></div>", ".g{display:grid} .x{grid-column-start:2000000000}");
    EXPECT_EQ(far.flex->grid_columns, 10000u);
}

// A spanning item keeps its own column's sizing; its wrapper multiplies the mean width the
// layout gives it over the columns it covers, whatever sizes them.
// Every slot is laid out as an item, so the grids of one build spend on the slots that hold no
// item at most the shared spare past their items' own: far-placed items are clamped into smaller
// grids and kept, while a grid placed after the spare is gone keeps rows of spans as written.
TEST(FlexGridBuilder, FarPlacedItemsSpendBoundedSlots) {
    constexpr std::size_t far_grids = 8;
    std::string html;
    for (std::size_t i = 0; i < far_grids; ++i) html += "<div class=far><div>x</div></div>";
    html += "<div class=rows>" + children(40) + "</div>";
    const Built b(html, ".far{display:grid} .far>div{grid-column-start:10000;grid-row-start:3}"
                        ".rows{display:grid;grid-template-columns:repeat(12,1fr)} .rows>div{grid-column:span 12}");
    const auto grids = all_of_kind<FlexFlowable>(b.story);
    ASSERT_EQ(grids.size(), far_grids + 1);
    std::size_t slots = 0;
    for (std::size_t g = 0; g < far_grids; ++g) {
        slots += grids[g]->items.size();
        std::size_t kept = 0;
        for (const layout::FlexItem& item : grids[g]->items) kept += item.child->is_spacer() ? 0 : 1;
        EXPECT_EQ(kept, 1u) << "grid " << g;
    }
    EXPECT_LE(slots, layout::kGridSpareSlots + far_grids * layout::kGridSlotsPerItem);
    EXPECT_EQ(grids.back()->grid_columns, 12u);
    EXPECT_EQ(grids.back()->items.size(), 40u * 12);
}

TEST(FlexGridBuilder, SpanningItemIsWidenedOverTheColumnsItCovers) {
    const Built b("<div class=g><div class=s>wide</div></div>",
                  ".g{display:grid;grid-template-columns:100px 100px 50px;column-gap:10px} .s{grid-column:2 / span 2}");
    ASSERT_EQ(b.flex->items.size(), 3u);
    EXPECT_NE(dynamic_cast<const layout::Spacer*>(&b.child(0)), nullptr);
    EXPECT_NE(dynamic_cast<const layout::Spacer*>(&b.child(2)), nullptr);
    const auto* widened = dynamic_cast<const layout::ExpandedWidthFlowable*>(&b.child(1));
    ASSERT_NE(widened, nullptr);
    EXPECT_EQ(widened->settings().multiplier, 2);
    EXPECT_EQ(widened->settings().extra, Pt{});
    EXPECT_EQ(widened->settings().column_span, 2u);
    EXPECT_EQ(b.flex->items[1].basis, CssLength::absolute(milli(75000)));
    EXPECT_EQ(b.flex->items[1].grow, 0.0f);

    for (const char* columns : {"auto auto auto", "100px 1fr", "1fr 2fr"}) {
        const Built spans("<div class=g><div class=s>wide</div><div>a</div></div>",
                          std::string(".g{display:grid;grid-template-columns:") + columns + "} .s{grid-column:1 / span 2}");
        const auto* multiplied = dynamic_cast<const layout::ExpandedWidthFlowable*>(&spans.child(0));
        ASSERT_NE(multiplied, nullptr) << columns;
        EXPECT_EQ(multiplied->settings().multiplier, 2) << columns;
        EXPECT_EQ(multiplied->settings().extra, Pt{}) << columns;
    }
}

TEST(FlexGridBuilder, OrderPlacesAndZIndexPaints) {
    const Built b("<div class=g><div class=a>a</div><div class=b>b</div><div class=c>c</div></div>",
                  ".g{display:grid;grid-template-columns:1fr 1fr 1fr} .a,.b,.c{position:relative}"
                  ".a{z-index:2} .b{z-index:1} .c{order:-1}");
    ASSERT_EQ(b.flex->items.size(), 3u);
    EXPECT_EQ(b.flex->items[0].order, 0);
    EXPECT_EQ(b.flex->items[1].order, 2);
    EXPECT_EQ(b.flex->items[2].order, 1);
}

TEST(FlexGridBuilder, SharedSlotStacksByZIndex) {
    const Built b("<div class=g><div class=a>a</div><div class=b>b</div></div>",
                  ".g{display:grid} .a,.b{grid-row:1;grid-column:1;position:relative} .a{z-index:3} .b{z-index:-1}");
    ASSERT_EQ(b.flex->items.size(), 1u);
    const auto* overlay = dynamic_cast<const layout::OverlayFlowable*>(&b.child(0));
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->layers().size(), 2u);
    EXPECT_EQ(overlay->layers()[0].z_order, -1);
    EXPECT_EQ(overlay->layers()[1].z_order, 3);
}

TEST(FlexGridBuilder, RowTracksFollowTheAutoPattern) {
    const Built b("<div class=g>" + children(5) + "</div>",
                  ".g{display:grid;grid-template-columns:1fr 1fr;grid-template-rows:40px;grid-auto-rows:10px 20px}");
    ASSERT_EQ(b.flex->row_tracks.size(), 3u);
    EXPECT_EQ(b.flex->row_tracks[0], layout::GridTrackRecord::fixed(milli(30000)));
    EXPECT_EQ(b.flex->row_tracks[1], layout::GridTrackRecord::fixed(milli(7500)));
    EXPECT_EQ(b.flex->row_tracks[2], layout::GridTrackRecord::fixed(milli(15000)));
}

TEST(FlexGridBuilder, InlineGridOfFixedTracksIsAsWideAsThey) {
    const Built b("<div class=g><p>x</p></div>",
                  ".g{display:inline-grid;grid-template-columns:100px 50px;column-gap:10px}");
    const layout::ContainerFlowable* grid_box = nullptr;
    for (const layout::ContainerFlowable* box : all_of_kind<layout::ContainerFlowable>(b.story)) {
        if (box->children.size() == 1 && box->children.front().get() == static_cast<const layout::Flowable*>(b.flex))
            grid_box = box;
    }
    ASSERT_NE(grid_box, nullptr);
    EXPECT_EQ(grid_box->record().width, CssLength::absolute(milli(120000)));
}

TEST(FlexGridBuilder, SubgridTakesTheSpannedParentTracks) {
    style::ComputedStyle parent;
    parent.display = style::DisplayKind::Grid;
    parent.grid_template_columns.set({*css::parse_grid_track_size("10px"), *css::parse_grid_track_size("20px"),
                                      *css::parse_grid_track_size("30px"), *css::parse_grid_track_size("40px"),
                                      *css::parse_grid_track_size("50px")});
    parent.grid_column_line_names.set(css::LineNameLists{{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}});
    parent.gap = CssLength::absolute(milli(5000));
    style::ComputedStyle child;
    child.grid_template_columns_subgrid = true;
    child.grid_column_start_line = {style::GridLine::Kind::Line, 2, ""};
    child.grid_column_end_line = {style::GridLine::Kind::Line, 4, ""};
    apply_subgrid_tracks(child, parent);
    ASSERT_EQ(child.grid_template_columns.value_or_default().size(), 2u);
    EXPECT_EQ(child.grid_template_columns.value_or_default()[0], *css::parse_grid_track_size("20px"));
    EXPECT_EQ(child.grid_columns, 2u);
    EXPECT_EQ(child.grid_column_line_names.value_or_default(), (css::LineNameLists{{"b"}, {"c"}, {"d"}}));
    EXPECT_EQ(child.gap, parent.gap);

    // Placed past the parent's tracks: default tracks, never more than the parent has.
    style::ComputedStyle beyond;
    beyond.grid_template_columns_subgrid = true;
    beyond.grid_column_start_line = {style::GridLine::Kind::Line, 9, ""};
    beyond.grid_column_end_line = {style::GridLine::Kind::Span, 2000000000, ""};
    apply_subgrid_tracks(beyond, parent);
    EXPECT_EQ(beyond.grid_template_columns.value_or_default(), std::vector<css::GridTrackSize>(5));
}

}  // namespace
}  // namespace qm::story
