#include "layout/image_flowable.h"

#include <gtest/gtest.h>

#include "layout/replaced_fit.h"
#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

using canvas::DrawImage;
using canvas::ImageSourceClip;
using canvas::Size;

ImageSettings image(Size natural) {
    ImageSettings settings;
    settings.source = SharedString("bundle://a.png");
    settings.natural_size = natural;
    settings.lengths = LengthContext{pts(12), pts(12)};
    return settings;
}

std::vector<DrawImage> images(const Canvas& canvas) {
    std::vector<DrawImage> out;
    for (const auto& command : canvas.commands()) {
        if (const auto* draw = command.get_if<DrawImage>()) out.push_back(*draw);
    }
    return out;
}

TEST(FitReplacedContent, ModesAndPositions) {
    const auto center = css::CssLength::percent(0.5f);
    const LengthContext lengths{pts(10), pts(20)};
    const Size box{pts(100), pts(50)};
    const Size intrinsic{pts(200), pts(200)};
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::Contain, box, intrinsic, center, center, lengths),
              (FitResult{pts(25), Pt{}, pts(50), pts(50), true}));
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::Cover, box, intrinsic, center, center, lengths),
              (FitResult{Pt{}, pts(-25), pts(100), pts(100), true}));
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::None, box, intrinsic, css::CssLength::em(1.0f),
                                   css::CssLength::rem(1.0f), lengths),
              (FitResult{pts(10), pts(20), pts(200), pts(200), true}));
    // scale-down: contain when the content is larger, none when it fits.
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::ScaleDown, box, intrinsic, center, center, lengths).content_width,
              pts(50));
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::ScaleDown, box, Size{pts(20), pts(10)}, center, center, lengths),
              (FitResult{pts(40), pts(20), pts(20), pts(10), true}));
    const FitResult filled{Pt{}, Pt{}, pts(100), pts(50), false};
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::Fill, box, intrinsic, center, center, lengths), filled);
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::Contain, box, std::nullopt, center, center, lengths), filled);
    EXPECT_EQ(fit_replaced_content(style::ObjectFit::Contain, box, Size{Pt{}, pts(5)}, center, center, lengths),
              filled);
}

TEST(ImageFlowable, BoxSizeAndStretch) {
    ImageSettings settings = image(Size{pts(120), pts(80)});
    EXPECT_EQ(ImageFlowable(settings).wrap(pts(300), pts(500)), (WrapSize{pts(120), pts(80)}));
    settings.stretch = true;
    const ImageFlowable stretched(settings);
    EXPECT_EQ(stretched.wrap(pts(300), pts(2'000'000'000)), (WrapSize{pts(300), pts(80)}));
    EXPECT_EQ(stretched.wrap(pts(-1), pts(40)), (WrapSize{pts(120), pts(40)}));
    EXPECT_EQ(stretched.natural_width(), pts(120));
    EXPECT_TRUE(stretched.is_replaced() && stretched.contains_replaced() && stretched.is_atomic());

    EXPECT_EQ(stretched.with_fixed_size(Pt{}, pts(10)), nullptr);
    const FlowableBox sized = stretched.with_fixed_size(pts(60), pts(30));
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->wrap(pts(300), pts(300)), (WrapSize{pts(60), pts(30)}));
    EXPECT_EQ(ImageFlowable(image(Size{pts(120), pts(80)})).with_fixed_size(pts(60), pts(30)), nullptr);
}

// A percentage-sized image gives up its natural width as its minimum; its preferred width stays.
TEST(ImageFlowable, CompressibleImageAsksNoMinimumWidth) {
    ImageSettings settings = image(Size{pts(120), pts(80)});
    settings.stretch = true;
    EXPECT_EQ(ImageFlowable(settings).min_content_width(pts(50)), pts(120));
    settings.compressible = true;
    const ImageFlowable compressible(settings);
    EXPECT_EQ(compressible.min_content_width(pts(50)), Pt{});
    EXPECT_EQ(compressible.max_content_width(pts(50)), pts(120));
}

TEST(ImageFlowable, SlicesAcrossPages) {
    const ImageFlowable whole(image(Size{pts(100), pts(50)}));
    EXPECT_FALSE(whole.split(pts(100), pts(50)).has_value());
    EXPECT_FALSE(whole.split(pts(100), Pt{}).has_value());
    const SplitResult cut = whole.split(pts(300), pts(30));
    ASSERT_TRUE(cut.has_value());
    const auto& first = dynamic_cast<const ImageFlowable&>(*cut->first);
    const auto& rest = dynamic_cast<const ImageFlowable&>(*cut->rest);
    EXPECT_EQ(first.wrap(pts(300), pts(300)), (WrapSize{pts(100), pts(30)}));
    EXPECT_EQ(rest.wrap(pts(300), pts(300)), (WrapSize{pts(100), pts(20)}));
    EXPECT_EQ(first.slice_offset(), Pt{});
    EXPECT_EQ(rest.slice_offset(), pts(30));
    EXPECT_EQ(first.unsplit_size(), (Size{pts(100), pts(50)}));
    EXPECT_EQ(rest.unsplit_size(), (Size{pts(100), pts(50)}));
    // A slice cut again keeps the whole box.
    const SplitResult again = rest.split(pts(20), pts(5));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(dynamic_cast<const ImageFlowable&>(*again->rest).unsplit_size(), (Size{pts(100), pts(50)}));
    EXPECT_EQ(dynamic_cast<const ImageFlowable&>(*again->rest).slice_offset(), pts(35));

    ImageSettings stretched = image(Size{pts(100), pts(50)});
    stretched.stretch = true;
    EXPECT_FALSE(ImageFlowable(stretched).split(pts(100), pts(30)).has_value());

    // The second slice drawn at y 20 clips to its own 20 pt and shows the whole image 30 pt up.
    Canvas canvas = page_canvas();
    rest.draw(canvas, pts(10), pts(20), pts(100), pts(20));
    EXPECT_EQ(recorded(canvas), (std::vector<std::string>{"SaveState", "ClipRect", "DrawImage", "RestoreState"}));
    EXPECT_EQ(canvas.commands()[1].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(20), pts(100), pts(20)}));
    EXPECT_EQ(images(canvas).at(0), (DrawImage{pts(10), pts(-10), pts(100), pts(50), SharedString("bundle://a.png"), true, {}}));

}

TEST(ImageFlowable, FittedContentIsClippedWithASourceClip) {
    // Content 150 x 150 left of a 100 x 50 box: the visible part starts 25 pt into it.
    ImageSettings settings = image(Size{pts(100), pts(50)});
    settings.object_fit = style::ObjectFit::None;
    settings.intrinsic_size = Size{pts(150), pts(150)};
    settings.object_position_x = css::CssLength::absolute(pts(-25));
    settings.object_position_y = css::CssLength::absolute(Pt{});
    Canvas canvas = page_canvas();
    ImageFlowable(settings).draw(canvas, pts(10), pts(20), pts(100), pts(50));
    ASSERT_EQ(images(canvas).size(), 1u);
    const DrawImage drawn = images(canvas)[0];
    EXPECT_EQ((Rect{drawn.x, drawn.y, drawn.width, drawn.height}), (Rect{pts(-15), pts(20), pts(150), pts(150)}));
    EXPECT_EQ(drawn.source_clip, (ImageSourceClip{pts(25), Pt{}, pts(125), pts(50), false}));

    // Content that fills the clip box exactly needs no source clip.
    settings.intrinsic_size = Size{pts(100), pts(50)};
    settings.object_position_x = css::CssLength::absolute(Pt{});
    Canvas exact = page_canvas();
    ImageFlowable(settings).draw(exact, pts(10), pts(20), pts(100), pts(50));
    EXPECT_FALSE(images(exact).at(0).source_clip.has_value());

    // Content that only touches the box on an edge is not drawn.
    settings.object_position_x = css::CssLength::absolute(pts(100));
    Canvas touching = page_canvas();
    ImageFlowable(settings).draw(touching, pts(10), pts(20), pts(100), pts(50));
    EXPECT_TRUE(images(touching).empty());
}

TEST(ImageFlowable, EveryDrawSharesTheSourceText) {
    ImageSettings settings = image(Size{pts(100), pts(50)});
    const ImageFlowable whole(settings);
    // A source clip takes the other recording path.
    settings.object_fit = style::ObjectFit::None;
    settings.intrinsic_size = Size{pts(150), pts(150)};
    const ImageFlowable clipped(settings);
    for (const ImageFlowable* flowable : {&whole, &clipped}) {
        for (int page = 0; page < 3; ++page) {
            Canvas canvas = page_canvas();
            flowable->draw(canvas, pts(10), pts(20), pts(100), pts(50));
            const DrawImage drawn = images(canvas).at(0);
            EXPECT_EQ(drawn.source_clip.has_value(), flowable == &clipped);
            EXPECT_TRUE(drawn.resource_id.shares_storage_with(flowable->settings().source));
        }
    }
}

TEST(ImageFlowable, SnappingToTheCssPixelGrid) {
    struct Case {
        Pt x, y, snapped_x, snapped_y;
    };
    const Case cases[] = {{mpt(-10'125), mpt(10'125), mpt(-10'500), mpt(10'500)},
                          {mpt(10'300), mpt(20'600), mpt(10'500), mpt(20'250)}};
    for (const Case& c : cases) {
        ImageSettings settings = image(Size{pts(30), pts(20)});
        settings.snap_to_css_pixels = true;
        Canvas canvas = page_canvas();
        ImageFlowable(settings).draw(canvas, c.x, c.y, pts(30), pts(20));
        const DrawImage drawn = images(canvas).at(0);
        EXPECT_EQ(drawn.x, c.snapped_x);
        EXPECT_EQ(drawn.y, c.snapped_y);
        EXPECT_EQ(drawn.width, pts(30));
        // A fitted image keeps its place; the clip takes the snapped one.
        settings.object_fit = style::ObjectFit::Contain;
        settings.intrinsic_size = Size{pts(30), pts(20)};
        Canvas fitted = page_canvas();
        ImageFlowable(settings).draw(fitted, c.x, c.y, pts(30), pts(20));
        EXPECT_EQ(fitted.commands()[1].get<canvas::ClipRect>().x, c.snapped_x);
        EXPECT_EQ(images(fitted).at(0).x, c.x);
        ASSERT_TRUE(images(fitted).at(0).source_clip.has_value());
        EXPECT_TRUE(images(fitted).at(0).source_clip->snap_target_origin_to_css_pixel);
    }
    // Without fit and slice, even an empty image is recorded, unclipped.
    Canvas empty = page_canvas();
    ImageFlowable(image(Size{pts(-3), pts(20)})).draw(empty, Pt{}, Pt{}, pts(30), pts(20));
    EXPECT_EQ(recorded(empty), std::vector<std::string>{"DrawImage"});
}

TEST(ImageFlowable, RoleBlendAndVisibility) {
    ImageSettings settings = image(Size{pts(30), pts(20)});
    settings.alt_text = "A cat";
    settings.blend_mode = canvas::BlendMode::Multiply;
    settings.pixelated = true;
    const ImageFlowable tagged = ImageFlowable(settings).with_role("Figure");
    Canvas canvas = page_canvas();
    tagged.draw(canvas, Pt{}, Pt{}, pts(30), pts(20));
    EXPECT_EQ(recorded(canvas),
              (std::vector<std::string>{"BeginTag", "SaveState", "SetBlendMode", "DrawImage", "RestoreState", "EndTag"}));
    const auto& tag = canvas.commands()[0].get<canvas::BeginTag>();
    EXPECT_EQ(tag.role, "Figure");
    EXPECT_EQ(tag.alt, "A cat");
    EXPECT_EQ(tag.mcid, 0u);
    EXPECT_FALSE(images(canvas).at(0).interpolate);
    EXPECT_EQ(canvas.blend_mode(), canvas::BlendMode::Normal);

    // The canvas already in that mode: saved and restored, no SetBlendMode.
    Canvas multiplied = page_canvas();
    canvas::canvas_set_blend_mode(multiplied, canvas::BlendMode::Multiply);
    ImageFlowable(settings).draw(multiplied, Pt{}, Pt{}, pts(30), pts(20));
    EXPECT_EQ(recorded(multiplied), (std::vector<std::string>{"SetBlendMode", "SaveState", "DrawImage", "RestoreState"}));

    settings.visible = false;
    Canvas hidden = page_canvas();
    ImageFlowable(settings).with_role("Figure").draw(hidden, Pt{}, Pt{}, pts(30), pts(20));
    EXPECT_TRUE(hidden.commands().empty());
}

TEST(ImageFlowable, FilterDrawsThroughAForm) {
    canvas::PaintFilterSpec identity;
    identity.saturate = 1.0000005f;
    EXPECT_FALSE(ImageFlowable(image(Size{pts(30), pts(20)})).with_filter(identity).filter().has_value());

    canvas::PaintFilterSpec grey;
    grey.saturate = 0.0f;
    ImageSettings settings = image(Size{pts(30), pts(20)});
    settings.blend_mode = canvas::BlendMode::Screen;
    const ImageFlowable filtered = ImageFlowable(settings).with_role("Figure").with_filter(grey);
    Canvas canvas = page_canvas();
    canvas::canvas_meta(canvas, "before", "");
    const canvas::PageAreaGuard area(canvas, Rect{pts(5), pts(5), pts(500), pts(700)});
    filtered.draw(canvas, pts(10), pts(-20), pts(30), pts(20));
    EXPECT_EQ(recorded(canvas), (std::vector<std::string>{"before=", "DefineForm", "SaveState", "ClipRect", "SaveState",
                                                          "SetBlendMode", "DrawFilteredForm", "RestoreState",
                                                          "RestoreState"}));
    const auto& form = canvas.commands()[1].get<canvas::DefineForm>();
    EXPECT_EQ(form.resource_id.rfind("image-filter:1:10000:-20000:", 0), 0u);
    EXPECT_EQ(form.resource_id.size(), std::string("image-filter:1:10000:-20000:").size() + 16);
    EXPECT_EQ(form.width, pts(595));
    // Inside the form: the tag and the image, unsmoothed, with no blend of its own.
    std::vector<std::string> inside;
    for (const auto& command : form.commands) inside.emplace_back(canvas::command_kind_name(command.kind()));
    EXPECT_EQ(inside, (std::vector<std::string>{"BeginTag", "DrawImage", "EndTag"}));
    EXPECT_FALSE(form.commands[1].get<DrawImage>().interpolate);
    const auto& through = canvas.commands()[6].get<canvas::DrawFilteredForm>();
    EXPECT_EQ(through.resource_id, form.resource_id);
    EXPECT_EQ(through.filter, grey);
    EXPECT_EQ(through.width, pts(595));

    // With a deferred layer open, the drawing moves into it and the definition stays.
    Canvas layered = page_canvas();
    canvas::canvas_push_deferred_layer(layered);
    filtered.draw(layered, pts(10), pts(20), pts(30), pts(20));
    EXPECT_EQ(recorded(layered), std::vector<std::string>{"DefineForm"});
    ASSERT_EQ(layered.deferred_layers().back().entries.size(), 1u);
    // The drawing saved and restored around.
    EXPECT_EQ(layered.deferred_layers().back().entries[0].commands.size(), 6u);
}

}  // namespace
}  // namespace qm::layout::test
