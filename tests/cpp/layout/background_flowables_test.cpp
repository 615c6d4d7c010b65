#include <gtest/gtest.h>

#include "layout/background_paint_flowable.h"
#include "layout/inline_background_flowable.h"
#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

BackgroundPaintSettings marker_settings() {
    BackgroundPaintSettings settings;
    settings.image.value = css::CssImage::Image{SharedString("bundle://dot.png")};
    settings.size = canvas::Size{pts(12), pts(12)};
    return settings;
}

TEST(BackgroundPaintFlowable, SizeIsFixed) {
    const BackgroundPaintFlowable marker(marker_settings());
    for (const Pt avail : {Pt{}, pts(5), canvas::kPtUnbounded}) {
        EXPECT_EQ(marker.wrap(avail, avail), (WrapSize{pts(12), pts(12)}));
    }
    EXPECT_EQ(marker.natural_width(), pts(12));
    EXPECT_EQ(marker.max_content_width(pts(1)), pts(12));
    EXPECT_FALSE(marker.split(pts(100), pts(1)).has_value());
    EXPECT_EQ(marker.type_name(), "quillmark::flowable::BackgroundPaintFlowable");
}

TEST(BackgroundPaintFlowable, PaintsWithRoleAndBlend) {
    struct Case {
        const char* name;
        bool role;
        canvas::BlendMode blend;
        canvas::BlendMode canvas_mode;
        std::vector<std::string> expected;
    };
    using canvas::BlendMode;
    const Case cases[] = {
        {"plain", false, BlendMode::Normal, BlendMode::Normal, {"DrawImage"}},
        {"tagged", true, BlendMode::Normal, BlendMode::Normal, {"BeginTag", "DrawImage", "EndTag"}},
        {"blended", false, BlendMode::Screen, BlendMode::Normal,
         {"SaveState", "SetBlendMode", "DrawImage", "RestoreState"}},
        {"canvas already in the mode", false, BlendMode::Screen, BlendMode::Screen,
         {"SaveState", "DrawImage", "RestoreState"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundPaintSettings settings = marker_settings();
        if (c.role) settings.role = std::make_shared<const std::string>("Lbl");
        settings.blend_mode = c.blend;
        Canvas canvas = page_canvas();
        canvas::canvas_set_blend_mode(canvas, c.canvas_mode);
        const std::size_t before = canvas.commands().size();
        BackgroundPaintFlowable(settings).draw(canvas, pts(3), pts(4), pts(99), pts(99));
        std::vector<std::string> lines = recorded(canvas);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(lines, c.expected);
        for (const auto& command : canvas.commands()) {
            if (const auto* image = command.get_if<canvas::DrawImage>()) {
                EXPECT_EQ((Rect{image->x, image->y, image->width, image->height}),
                          (Rect{pts(3), pts(4), pts(12), pts(12)}));
            }
        }
    }
    BackgroundPaintSettings hidden = marker_settings();
    hidden.visible = false;
    hidden.role = std::make_shared<const std::string>("Lbl");
    Canvas canvas = page_canvas();
    BackgroundPaintFlowable(hidden).draw(canvas, Pt{}, Pt{}, Pt{}, Pt{});
    EXPECT_TRUE(canvas.commands().empty());
}

TEST(InlineBackgroundFlowable, BandGeometry) {
    struct Case {
        const char* name;
        Pt band_height;
        bool snap;
        Pt y;
        WrapSize fragment;
        Rect expected;
    };
    // Snapping moves the band's top onto the pixel grid, never its sides off the glyphs at x 10.
    const WrapSize fragment{pts(30), pts(12)};
    const Case cases[] = {
        {"plain", pts(2), false, pts(20), fragment, {pts(10), pts(25), pts(30), pts(2)}},
        {"snapped", pts(2), true, pts(20), fragment, {pts(10), mpt(24'750), pts(30), mpt(2'250)}},
        {"snapped band as wide as its glyphs", pts(2), true, pts(20), {mpt(6'494), pts(12)},
         {pts(10), mpt(24'750), mpt(6'494), mpt(2'250)}},
        {"negative height", pts(-3), false, pts(20), fragment, {pts(10), pts(26), pts(30), Pt{}}},
        {"thin band centred by its snapped height", mpt(100), true, mpt(20'240), fragment,
         {pts(10), mpt(25'500), pts(30), mpt(750)}},
        {"0.0004 pt rounds to nothing", Pt::from_raw(1717986), true, pts(20), fragment,
         {pts(10), mpt(26'250), pts(30), Pt{}}},
        {"0.0005 pt is one pixel", mpt(1) , true, pts(20), fragment,
         {pts(10), mpt(25'500), pts(30), mpt(750)}},
        {"snapped negative width", pts(2), true, pts(20), {pts(-5), pts(12)},
         {pts(10), mpt(24'750), Pt{}, mpt(2'250)}},
        {"unsnapped negative width", pts(2), false, pts(20), {pts(-5), pts(12)},
         {pts(10), pts(25), pts(-5), pts(2)}},
        {"odd milli-point difference", mpt(1), false, pts(20), {pts(30), mpt(4)},
         {pts(10), mpt(20'002), pts(30), mpt(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineBackgroundSettings settings;
        settings.band_height = c.band_height;
        settings.snap_to_css_pixels = c.snap;
        EXPECT_EQ(inline_background_band(settings, pts(10), c.y, c.fragment), c.expected);
    }
}

TEST(InlineBackgroundFlowable, DrawsTheBandThenTheFragment) {
    InlineBackgroundSettings settings;
    settings.color = canvas::Color{1.0f, 0.0f, 0.0f};
    settings.band_height = pts(2);
    const InlineBackgroundFlowable band(
        ScriptedKind::make("text", Script{.size = {pts(30), pts(12)}, .last_baseline = pts(9), .footnote_count = 1}),
        settings);
    Canvas canvas = page_canvas();
    band.draw(canvas, pts(10), pts(20), pts(100), pts(50));
    band.draw_stretched(canvas, pts(10), pts(20), pts(100), pts(50), true);
    EXPECT_EQ(recorded(canvas), (std::vector<std::string>{"SetFillColor", "DrawRect", "text=draw 10000,20000,100000,50000",
                                                          "DrawRect", "text=draw 10000,20000,100000,50000"}));
    EXPECT_EQ(canvas.commands()[1].get<canvas::DrawRect>(), (canvas::DrawRect{pts(10), pts(25), pts(30), pts(2)}));
    EXPECT_EQ(canvas.fill_color(), settings.color);
    EXPECT_EQ(band.last_baseline(pts(1)), pts(9));
    EXPECT_EQ(band.footnotes().size(), 1u);
    EXPECT_FALSE(band.split(pts(100), pts(100)).has_value());
    const FlowableBox shifted = band.variant_copy_d(pts(2));
    EXPECT_EQ(dynamic_cast<const InlineBackgroundFlowable&>(*shifted).settings().band_height, pts(2));
    EXPECT_EQ(band.type_name(), "quillmark::flowable::InlineBackgroundFlowable");
}

}  // namespace
}  // namespace qm::layout::test
