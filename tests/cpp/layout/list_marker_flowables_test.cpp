// The painted list markers: bullets in their three shapes with their tag and colours, and the
// CJK numerals one to three as bars with a comma stroke, on the milli-point grid.

#include <gtest/gtest.h>

#include "container_test_kinds.h"
#include "layout/list_marker_flowables.h"
#include "recorded_commands.h"

namespace qm::layout {
namespace {

using namespace test;

const canvas::Color kRed{1.0f, 0.0f, 0.0f};

ListBullet disc_bullet() {
    ListBullet b;
    b.size = pt(3.818);
    b.height = pt(14.4);
    b.stroke_width = pt(0.545);
    b.offset_y = pt(0.545);
    b.color = kRed;
    b.role = text::SharedString(std::string("Lbl"));
    b.kind = 0;
    return b;
}

std::vector<canvas::CanvasCommand> drawn(const Flowable& f, Pt x, Pt y) {
    Canvas canvas = blank_canvas();
    f.draw(canvas, x, y, pt(50), pt(50));
    return canvas.commands();
}

TEST(ListBullet, DiscIsATaggedFilledEllipse) {
    const ListBulletFlowable bullet(disc_bullet());
    const auto commands = drawn(bullet, pt(100), pt(200));
    EXPECT_EQ(kind_names(commands),
              (std::vector<std::string>{"BeginTag", "SaveState", "SetFillColor", "SetStrokeColor", "MoveTo", "CurveTo",
                                        "CurveTo", "CurveTo", "CurveTo", "ClosePath", "Fill", "RestoreState",
                                        "EndTag"}));
    EXPECT_EQ(commands_of<canvas::BeginTag>(commands).front().role, "Lbl");
    // Centre (100 + 1.909, 200 + 0.545 + 7.2); radius 1.909.
    EXPECT_EQ(commands_of<canvas::MoveTo>(commands).front(), (canvas::MoveTo{pt(103.818), pt(207.745)}));
    EXPECT_EQ(bullet.wrap(Pt{}, Pt{}), (WrapSize{pt(3.818), pt(14.4)}));
    EXPECT_EQ(bullet.natural_width(), pt(3.818));
}

TEST(ListBullet, CircleStrokesInsideItsBox) {
    ListBullet b = disc_bullet();
    b.kind = 1;
    b.size = pt(4.364);
    b.role = nullptr;
    const auto commands = drawn(ListBulletFlowable(b), pt(0), pt(0));
    EXPECT_EQ(kind_names(commands).front(), "SaveState");
    EXPECT_EQ(commands_of<canvas::SetLineWidth>(commands).front().width, pt(0.545));
    EXPECT_EQ(commands_of<canvas::Stroke>(commands).size(), 1u);
    EXPECT_TRUE(commands_of<canvas::EndTag>(commands).empty());
    // Radius (4.364 - 0.545) / 2 = 1.9095 -> 1.910 about the centre x 2.182.
    EXPECT_EQ(commands_of<canvas::MoveTo>(commands).front().x, pt(4.092));
}

TEST(ListBullet, SquareForEveryKindFromTwo) {
    for (std::uint8_t kind : {2, 3, 200}) {
        ListBullet b = disc_bullet();
        b.kind = kind;
        b.size = pt(4);
        b.height = pt(10);
        b.offset_y = pt(1);
        const auto rects = commands_of<canvas::DrawRect>(drawn(ListBulletFlowable(b), pt(10), pt(20)));
        ASSERT_EQ(rects.size(), 1u) << int(kind);
        EXPECT_EQ(rects.front(), (canvas::DrawRect{pt(10), pt(24), pt(4), pt(4)}));
    }
}

TEST(ListBullet, DrawsOnlyWhenVisibleIsExactlyOne) {
    for (std::uint8_t visible : {0, 2, 255}) {
        ListBullet b = disc_bullet();
        b.visible = visible;
        EXPECT_TRUE(drawn(ListBulletFlowable(b), pt(1), pt(1)).empty()) << int(visible);
    }
}

TEST(ListBullet, OddSizeRoundsTheHalfUp) {
    ListBullet b = disc_bullet();
    b.size = pt(0.003);
    b.height = pt(0.003);
    b.offset_y = Pt{};
    const auto moves = commands_of<canvas::MoveTo>(drawn(ListBulletFlowable(b), Pt{}, Pt{}));
    EXPECT_EQ(moves.front(), (canvas::MoveTo{pt(0.004), pt(0.002)}));
}

CjkDecimalMarker cjk(std::uint32_t ordinal, double side) {
    CjkDecimalMarker m;
    m.ordinal = ordinal;
    m.font_size = pt(side);
    m.height = pt(side * 1.2);
    m.color = kRed;
    m.role = text::SharedString(std::string("Lbl"));
    return m;
}

struct CjkCase {
    std::uint32_t ordinal;
    double side, x, y;
    std::vector<canvas::DrawRect> bars;
    double line_width;
    canvas::MoveTo from;
    canvas::LineTo to;
};

TEST(CjkDecimalMarker, BarsAndCommaOnTheMilliGrid) {
    const auto r = [](double x, double y, double w, double h) { return canvas::DrawRect{pt(x), pt(y), pt(w), pt(h)}; };
    const std::vector<CjkCase> cases = {
        {1, 10, 100, 200, {r(100.4, 206.182, 9.182, 0.8)}, 0.909, {pt(110.909), pt(208.939)}, {pt(112.576), pt(210.757)}},
        {2, 10, 100, 200, {r(101.4, 203.636, 7.143, 0.8), r(100.545, 209.5, 8.889, 0.8)}, 0.909,
         {pt(110.909), pt(208.939)}, {pt(112.576), pt(210.757)}},
        {3, 10, 100, 200,
         {r(101.127, 203.15, 7.576, 0.714), r(101.818, 206.364, 6.061, 0.8), r(100.545, 209.909, 8.727, 0.714)}, 0.909,
         {pt(110.909), pt(208.939)}, {pt(112.576), pt(210.757)}},
        {1, 66, 0, 0, {r(2.64, 40.8, 60.6, 5.28)}, 6, {pt(72), pt(59)}, {pt(83), pt(71)}},
        {1, 1, 0, 0, {r(0.04, 0.618, 0.918, 0.5)}, 0.091, {pt(1.091), pt(0.894)}, {pt(1.258), pt(1.076)}},
    };
    for (const CjkCase& c : cases) {
        const auto commands = drawn(CjkDecimalMarkerFlowable(cjk(c.ordinal, c.side)), pt(c.x), pt(c.y));
        EXPECT_EQ(commands_of<canvas::DrawRect>(commands), c.bars) << c.ordinal << " at " << c.side;
        EXPECT_EQ(commands_of<canvas::SetLineWidth>(commands).front().width, pt(c.line_width));
        EXPECT_EQ(commands_of<canvas::MoveTo>(commands).front(), c.from);
        EXPECT_EQ(commands_of<canvas::LineTo>(commands).front(), c.to);
    }
}

TEST(CjkDecimalMarker, CommandOrder) {
    const auto commands = drawn(CjkDecimalMarkerFlowable(cjk(2, 10)), pt(100), pt(200));
    EXPECT_EQ(kind_names(commands),
              (std::vector<std::string>{"BeginTag", "SaveState", "SetFillColor", "DrawRect", "DrawRect",
                                        "SetStrokeColor", "SetLineWidth", "SetLineCap", "MoveTo", "LineTo", "Stroke",
                                        "RestoreState", "EndTag"}));
}

TEST(CjkDecimalMarker, OtherOrdinalsAndHiddenMarkersDrawNothingButKeepTheirSize) {
    for (std::uint32_t ordinal : {0u, 4u}) {
        const CjkDecimalMarkerFlowable marker(cjk(ordinal, 12));
        EXPECT_TRUE(drawn(marker, Pt{}, Pt{}).empty());
        EXPECT_EQ(marker.wrap(Pt{}, canvas::kPtUnbounded), (WrapSize{pt(12), pt(14.4)}));
    }
    CjkDecimalMarker hidden = cjk(1, 12);
    hidden.visible = false;
    EXPECT_TRUE(drawn(CjkDecimalMarkerFlowable(hidden), Pt{}, Pt{}).empty());
}

}  // namespace
}  // namespace qm::layout
