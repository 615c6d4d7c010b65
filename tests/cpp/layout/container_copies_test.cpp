// Copies of a container: imposed sizes, flag copies, requests carried to every child, extraction
// of bottom-anchored boxes, and which copies share the layout cache.

#include <gtest/gtest.h>

#include <functional>

#include "canvas/canvas.h"
#include "container_test_kinds.h"
#include "layout/container_flowable.h"
#include "layout/filter_outsets.h"

namespace qm::layout {
namespace {

using namespace test;
using Kind = CssLength::Kind;

// The box a test child was drawn in, from its Meta command.
std::string drawn_rect(const ContainerFlowable& c, void (*draw)(const ContainerFlowable&, Canvas&)) {
    Canvas canvas = canvas::canvas_new(pt(1000), pt(1000));
    draw(c, canvas);
    for (const auto& [key, value] : metas(canvas.commands())) {
        if (key == "child") return value;
    }
    return {};
}

std::string rect_text(double x, double y, double w, double h) { return canvas::debug_text(Rect{pt(x), pt(y), pt(w), pt(h)}); }

TEST(ContainerStretch, WrapStretchedForcesTheWidth) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        double fill;
        double width;
    };
    const Case cases[] = {
        {"percentage width", [](auto& c) { c.record_mut().width = pct(0.5f); }, 400, 400},
        {"length width", [](auto& c) { c.record_mut().width = abs_len(100); }, 400, 400},
        {"content box", [](auto& c) { c.record_mut().border_widths = edges(0, 2, 0, 2); c.record_mut().padding = edges(0, 10, 0, 10); }, 300, 300},
        {"margin surplus", [](auto& c) { c.record_mut().margin = edges(0, -25, 0, 30); }, 10, 5},
        {"margins beyond the fill", [](auto& c) { c.record_mut().margin = edges(0, 0, 0, 30); c.record_mut().padding = edges(0, 0, 0, 4); }, 10, 4},
        {"negative fill", [](auto&) {}, -10, 0},
        {"auto margin", [](auto& c) { c.record_mut().margin = {abs_len(0), abs_len(20), abs_len(0), CssLength()}; }, 200, 180},
        {"percentage margin", [](auto& c) { c.record_mut().margin = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; }, 200, 180},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        test_case.setup(c);
        // The wrap answers the border-box width of the copy laid out at the forced width.
        EXPECT_EQ(c.wrap_stretched(pt(test_case.fill), kUnbounded).width, pt(test_case.width)) << test_case.name;
    }
    // Border-box sizing forces the whole fill.
    ContainerFlowable border_box = container({});
    border_box.record_mut().box_sizing_border_box = true;
    border_box.record_mut().border_widths = edges(0, 2, 0, 2);
    border_box.record_mut().padding = edges(0, 10, 0, 10);
    EXPECT_EQ(border_box.wrap_stretched(pt(300), kUnbounded).width, pt(300));
}

TEST(ContainerStretch, ImposedSizesLeaveTheContainerCacheAlone) {
    ContainerFlowable c = container(boxes(block("child", 10)));
    const auto kept = [&] { return c.layout_cache->entries.find(400'000, canvas::pt_to_milli(kUnbounded)); };
    c.wrap(pt(400), kUnbounded);
    const ContainerLayout before = *kept();
    c.wrap_stretched(pt(200), kUnbounded);
    c.wrap_stretched_with_basis(pt(200), pt(800), kUnbounded);
    Canvas canvas = canvas::canvas_new(pt(1000), pt(1000));
    c.draw_stretched(canvas, Pt{}, Pt{}, pt(200), pt(500), true);
    c.draw_fixed_height(canvas, Pt{}, Pt{}, pt(200), pt(500));
    ASSERT_NE(kept(), nullptr);
    EXPECT_EQ(kept()->wrap_size, before.wrap_size);
    EXPECT_EQ(c.layout_cache->entries.find(200'000, canvas::pt_to_milli(kUnbounded)), nullptr);
    EXPECT_EQ(c.record().width, CssLength());
}

// Percentages of the margins and paddings refer to the basis; border widths and tiny
// percentages keep referring to the fill width.
TEST(ContainerStretch, PercentageBasisFreezesMarginsAndPaddings) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        std::string child_rect;
    };
    const Case cases[] = {
        {"padding", [](auto& c) { c.record_mut().padding = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; }, rect_text(80, 0, 320, 10)},
        {"margin", [](auto& c) { c.record_mut().margin = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; }, rect_text(80, 0, 320, 10)},
        {"border", [](auto& c) { c.record_mut().border_widths = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; }, rect_text(40, 0, 360, 10)},
        {"tiny percentage", [](auto& c) { c.record_mut().padding = {abs_len(0), abs_len(0), abs_len(0), pct(1e-8f)}; }, rect_text(0, 0, 400, 10)},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        test_case.setup(c);
        const auto draw = [](const ContainerFlowable& flowable, Canvas& canvas) {
            flowable.draw_stretched_with_basis(canvas, Pt{}, Pt{}, pt(400), pt(800), pt(500), false);
        };
        EXPECT_EQ(drawn_rect(c, draw), test_case.child_rect) << test_case.name;
        EXPECT_EQ(c.wrap_stretched_with_basis(pt(400), pt(800), kUnbounded).width,
                  pt(test_case.name == std::string("margin") ? 320 : 400))
            << test_case.name;
    }
}

TEST(ContainerStretch, DrawsTheChildWithTheImposedBox) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        void (*draw)(const ContainerFlowable&, Canvas&);
        std::string child_rect;
    };
    const Case cases[] = {
        {"stretched width content box",
         [](auto& c) { c.record_mut().border_widths = edges(0, 2, 0, 2); c.record_mut().padding = edges(0, 10, 0, 10); },
         [](const ContainerFlowable& c, Canvas& canvas) { c.draw_stretched(canvas, Pt{}, Pt{}, pt(300), pt(500), false); },
         rect_text(12, 0, 276, 10)},
        {"stretched width border box",
         [](auto& c) { c.record_mut().border_widths = edges(0, 2, 0, 2); c.record_mut().padding = edges(0, 10, 0, 10); c.record_mut().box_sizing_border_box = true; },
         [](const ContainerFlowable& c, Canvas& canvas) { c.draw_stretched(canvas, Pt{}, Pt{}, pt(300), pt(500), false); },
         rect_text(12, 0, 276, 10)},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        test_case.setup(c);
        EXPECT_EQ(drawn_rect(c, test_case.draw), test_case.child_rect) << test_case.name;
    }
    // draw_stretched_height hands its children their variant_copy_f.
    ContainerFlowable c = container(boxes(block("child", 10)));
    Canvas canvas = canvas::canvas_new(pt(1000), pt(1000));
    c.draw_stretched_height(canvas, Pt{}, Pt{}, pt(300), pt(500));
    ASSERT_EQ(metas(canvas.commands()).size(), 1u);
    EXPECT_EQ(metas(canvas.commands())[0].first, "child f");
    // A definite height draws the container itself.
    c.record_mut().height = abs_len(100);
    Canvas plain = canvas::canvas_new(pt(1000), pt(1000));
    c.draw_stretched_height(plain, Pt{}, Pt{}, pt(300), pt(500));
    EXPECT_EQ(metas(plain.commands())[0].first, "child");
}

// The height a stretched draw imposes shows in the percentage base it hands a child that fills
// the height it is given.
TEST(ContainerStretch, ImposedHeights) {
    BlockKind::Settings filler;
    filler.fills_given_height = true;
    filler.height = pt(1);
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        bool fixed;
        double height;
    };
    const Case cases[] = {
        {"stretched content box", [](auto&) {}, false, 475},
        {"stretched border box", [](auto& c) { c.record_mut().box_sizing_border_box = true; }, false, 475},
        {"fixed content box", [](auto& c) { c.record_mut().height = abs_len(100); }, true, 475},
        {"fixed border box", [](auto& c) { c.record_mut().box_sizing_border_box = true; }, true, 475},
        {"fixed margin surplus", [](auto& c) { c.record_mut().margin = edges(30, 0, -25, 0); c.record_mut().border_widths = edges(0, 0, 0, 0); c.record_mut().padding = edges(0, 0, 0, 0); }, true, 495},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("child", filler)));
        c.record_mut().margin = edges(10, 0, 5, 0);
        c.record_mut().border_widths = edges(1, 0, 1, 0);
        c.record_mut().padding = edges(4, 0, 4, 0);
        test_case.setup(c);
        Canvas canvas = canvas::canvas_new(pt(1000), pt(1000));
        if (test_case.fixed) {
            c.draw_fixed_height(canvas, Pt{}, Pt{}, pt(300), pt(500));
        } else {
            c.draw_stretched_height(canvas, Pt{}, Pt{}, pt(300), pt(500));
        }
        const auto drawn = metas(canvas.commands());
        ASSERT_EQ(drawn.size(), 1u) << test_case.name;
        // The child fills the content box: its height is the imposed content height.
        EXPECT_NE(drawn[0].second.find(canvas::debug_text(pt(test_case.height))), std::string::npos)
            << test_case.name << " " << drawn[0].second;
    }
}

TEST(ContainerCopies, CachePolicy) {
    ContainerFlowable c = container(boxes(block("child", 10)));
    const auto shares = [&](const FlowableBox& copy) {
        return dynamic_cast<const ContainerFlowable&>(*copy).layout_cache == c.layout_cache;
    };
    EXPECT_TRUE(shares(c.clone_box()));
    EXPECT_TRUE(shares(c.variant_copy_f()));
    EXPECT_TRUE(shares(c.pixel_snapped_copy_a()));
    EXPECT_TRUE(shares(c.pixel_snapped_copy_b()));
    EXPECT_TRUE(shares(c.with_extent(pt(5))));
    EXPECT_FALSE(shares(c.as_formatting_context_root()));
    EXPECT_FALSE(shares(c.variant_copy_a()));
    EXPECT_FALSE(shares(c.variant_copy_b()));
    EXPECT_FALSE(shares(c.variant_copy_c()));
    EXPECT_FALSE(shares(c.variant_copy_d(pt(1))));
    EXPECT_FALSE(shares(c.extract_positioned().remaining));
    c.record_mut().contains_positioned = true;
    EXPECT_TRUE(shares(c.extract_positioned().remaining));
}

// Most boxes hold no footnote, on every thread at once: their caches hold the one empty list
// without counting holders.
TEST(ContainerCopies, BoxesWithoutFootnotesHoldTheEmptyListUncounted) {
    const ContainerFlowable a = container(boxes(block("a", 10)));
    const ContainerFlowable b = container(boxes(block("b", 10)));
    EXPECT_TRUE(a.footnotes().empty());
    EXPECT_TRUE(b.footnotes().empty());
    ASSERT_NE(a.layout_cache->footnotes, nullptr);
    EXPECT_EQ(a.layout_cache->footnotes, b.layout_cache->footnotes);
    EXPECT_EQ(a.layout_cache->footnotes.use_count(), 0);
}

TEST(ContainerCopies, RequestsReachEveryChild) {
    ContainerFlowable c = container(boxes(block("a", 10), block("b", 10)));
    const auto labels = [](const FlowableBox& copy) {
        std::string out;
        for (const SharedFlowable& child : dynamic_cast<const ContainerFlowable&>(*copy).children) {
            out += dynamic_cast<const BlockKind&>(*child).label() + ";";
        }
        return out;
    };
    EXPECT_EQ(labels(c.variant_copy_a()), "a a;b a;");
    EXPECT_EQ(labels(c.variant_copy_d(pt(2))), "a d" + canvas::debug_text(pt(2)) + ";b d" + canvas::debug_text(pt(2)) + ";");
    EXPECT_EQ(labels(c.variant_copy_f()), "a;b;");

    const FlowableBox snapped_box = c.pixel_snapped_copy_a();
    const auto& snapped = dynamic_cast<const ContainerFlowable&>(*snapped_box);
    EXPECT_TRUE(snapped.record().pixel_snap_a);
    EXPECT_FALSE(snapped.record().pixel_snap_b);
    EXPECT_TRUE(dynamic_cast<const ContainerFlowable&>(*c.as_formatting_context_root()).record().establishes_formatting_context);
}

TEST(ContainerCopies, WithExtentLengthensTheSlice) {
    ContainerFlowable c = container({});
    EXPECT_FALSE(dynamic_cast<const ContainerFlowable&>(*c.with_extent(pt(5))).record().fragmented_flow.has_value());
    c.record_mut().fragmented_flow = SliceGeometry{zero_lengths<8>(), Pt{}, pt(10), {}, {}};
    struct Case {
        double extra, extent;
    };
    for (const Case& test_case : {Case{5, 15}, Case{-5, 10}}) {
        const FlowableBox box = c.with_extent(pt(test_case.extra));
        const auto& copy = dynamic_cast<const ContainerFlowable&>(*box);
        EXPECT_EQ(copy.record().fragmented_flow->extent, pt(test_case.extent));
    }
}

TEST(ContainerCopies, ExtractsBottomAnchoredBoxesInOrder) {
    BlockKind::Settings anchored;
    anchored.out_of_flow = true;
    anchored.bottom_anchored = true;
    ContainerFlowable inner = container(boxes(block("inner abs", anchored)));
    ContainerFlowable c = container(boxes(block("p", 10), block("abs", anchored), std::make_unique<ContainerFlowable>(std::move(inner))));
    PositionedExtraction extraction = c.extract_positioned();
    ASSERT_EQ(extraction.extracted.size(), 2u);
    EXPECT_EQ(dynamic_cast<const BlockKind&>(*extraction.extracted[0]).label(), "abs");
    EXPECT_EQ(dynamic_cast<const BlockKind&>(*extraction.extracted[1]).label(), "inner abs");
    const auto& remaining = dynamic_cast<const ContainerFlowable&>(*extraction.remaining);
    ASSERT_EQ(remaining.children.size(), 2u);
    EXPECT_TRUE(dynamic_cast<const ContainerFlowable&>(*remaining.children[1]).children.empty());

    c.record_mut().contains_positioned = true;
    PositionedExtraction kept = c.extract_positioned();
    EXPECT_TRUE(kept.extracted.empty());
    EXPECT_EQ(dynamic_cast<const ContainerFlowable&>(*kept.remaining).children.size(), 3u);
}

TEST(ContainerRecord, ConstructionAndBuilders) {
    ContainerFlowable c = container({});
    EXPECT_FALSE(c.record().filter);
    EXPECT_TRUE(c.record().extras().box_shadows.empty());
    EXPECT_FALSE(c.record().background_color);
    EXPECT_EQ(c.record().opacity, 1.0f);
    EXPECT_EQ(c.record().border_styles, 0u);
    EXPECT_EQ(c.record().border_colors[0], canvas::Color{});
    EXPECT_EQ(c.record().margin[0], abs_len(0));
    EXPECT_TRUE(c.record().paints_decoration);
    EXPECT_FALSE(c.record().box_transform);
    EXPECT_EQ(c.record().box_transform.value_or_default().transform_origin[0], pct(0.5f));

    css::CssShadow first, second;
    first.offset_x = abs_len(1);
    second.offset_x = abs_len(2);
    c.set_box_shadows({});
    EXPECT_FALSE(c.record().paint_extras);  // nothing to hold
    c.set_box_shadows({first, second, second});
    ASSERT_EQ(c.record().extras().box_shadows.size(), 3u);
    const ContainerFlowable copy = c.clone();
    c.set_box_shadows({second});
    EXPECT_EQ(c.record().extras().box_shadows.front().offset_x, abs_len(2));
    EXPECT_EQ(copy.record().extras().box_shadows.size(), 3u);  // the copy keeps what it shared
    c.set_box_shadows({});
    EXPECT_TRUE(c.record().extras().box_shadows.empty());

    struct FilterCase {
        std::function<void(canvas::PaintFilterSpec&)> setup;
        bool stored;
    };
    for (const FilterCase& fc : {FilterCase{[](auto& f) { f.brightness = 1.0000005f; }, false},
                                 FilterCase{[](auto& f) { f.brightness = 1.00001f; }, true},
                                 FilterCase{[](auto& f) { f.blur_radius = Pt{}; }, false},
                                 FilterCase{[](auto& f) { f.drop_shadows.emplace_back(); }, true},
                                 FilterCase{[](auto& f) { f.sepia = std::numeric_limits<float>::quiet_NaN(); }, true}}) {
        canvas::PaintFilterSpec spec;
        fc.setup(spec);
        c.set_filter(spec);
        EXPECT_EQ(c.record().filter.has_value(), fc.stored);
        c.set_backdrop_filter(spec);
        EXPECT_EQ(c.record().backdrop_filter.has_value(), fc.stored);
    }

    css::CssImage gradient;
    gradient.value = css::CssImage::LinearGradient{};
    c.set_background_layers({gradient, css::CssImage{}}, {}, {}, {}, {}, {}, {}, {2});
    ASSERT_TRUE(c.record().background_image);
    EXPECT_EQ(*c.record().background_image, gradient);
    EXPECT_EQ(c.record().background_layers->blend_modes, std::vector<std::uint8_t>{2});
    c.record_mut().background_layers.mut().positions.emplace_back();
    c.set_background_image(std::nullopt);
    EXPECT_TRUE(c.record().background_layers->images.empty());
    EXPECT_EQ(c.record().background_layers->positions.size(), 1u);
    c.set_background_layers({}, {}, {}, {}, {}, {}, {}, {});
    EXPECT_FALSE(c.record().background_image);
    // A box without layers holds no layer storage.
    EXPECT_FALSE(c.record().background_layers);
    EXPECT_TRUE(single_background_layer_list(style::Cow<css::CssImage>()).empty());
    EXPECT_EQ(single_background_layer_list(gradient), std::vector<css::CssImage>{gradient});
}

// Flowables never change once built: a copy shares the children, as it shares role and cache.
TEST(ContainerRecord, CloneSharesChildrenCacheAndRole) {
    ContainerFlowable c = container(boxes(block("a", 10)));
    c.with_role("Div");
    ContainerFlowable copy = c.clone();
    EXPECT_EQ(copy.children[0].get(), c.children[0].get());
    EXPECT_EQ(copy.record().role, c.record().role);
    EXPECT_EQ(copy.layout_cache, c.layout_cache);
    copy.wrap(pt(400), kUnbounded);
    EXPECT_NE(c.layout_cache->entries.find(400'000, canvas::pt_to_milli(kUnbounded)), nullptr);
    { ContainerFlowable dropped = c.clone(); }
    EXPECT_EQ(c.children.size(), 1u);
    EXPECT_TRUE(container({}).clone().children.empty());
}

TEST(ContainerRecord, DeepChainsAreTornDownWithoutRecursion) {
    FlowableBox chain = block("leaf", 1);
    for (int depth = 0; depth < 200'000; ++depth) {
        chain = std::make_unique<ContainerFlowable>(container(boxes(std::move(chain))));
    }
    chain.reset();
    SUCCEED();
}

TEST(Helpers, PtAddAssign) {
    struct Case {
        Pt target, addend, expected;
    };
    for (const Case& test_case : {Case{pt(10.5), pt(2.25), pt(12.75)}, Case{raw_pt(0.0004), raw_pt(0.0004), Pt{}},
                                  Case{raw_pt(0.0006), raw_pt(0.0006), pt(0.002)},
                                  Case{Pt::from_raw(canvas::kPtRawMax), pt(5), Pt::from_raw(canvas::kPtRawMax)}}) {
        Pt target = test_case.target;
        pt_add_assign(target, test_case.addend);
        EXPECT_EQ(target, test_case.expected);
    }
}

TEST(FilterOutsets, WorkedValues) {
    struct Case {
        const char* name;
        std::function<void(FilterOutsets&)> apply;
        double left, top, right, bottom;
    };
    const auto shadow = [](double x, double y, double blur) {
        canvas::FilterDropShadowSpec spec;
        spec.offset_x = pt(x);
        spec.offset_y = pt(y);
        spec.blur_radius = pt(blur);
        return spec;
    };
    const Case cases[] = {
        {"blur 2", [](auto& o) { extend_filter_outsets_for_blur(o, pt(2)); }, -6, -6, 6, 6},
        {"blur a third", [](auto& o) { extend_filter_outsets_for_blur(o, raw_pt(1.0 / 3.0)); }, -1, -1, 1, 1},
        {"blur tiny", [](auto& o) { extend_filter_outsets_for_blur(o, raw_pt(0.0001)); }, 0, 0, 0, 0},
        {"blur small", [](auto& o) { extend_filter_outsets_for_blur(o, raw_pt(0.0002)); }, -0.001, -0.001, 0.001, 0.001},
        {"blur negative", [](auto& o) { extend_filter_outsets_for_blur(o, pt(-3)); }, 0, 0, 0, 0},
        {"two blurs", [](auto& o) { extend_filter_outsets_for_blur(o, pt(1)); extend_filter_outsets_for_blur(o, pt(1)); }, -6, -6, 6, 6},
        {"shadow 2 3 1", [&](auto& o) { extend_filter_outsets_for_drop_shadow(o, shadow(2, 3, 1)); }, -1, 0, 5, 6},
        {"shadow -2 5 2", [&](auto& o) { extend_filter_outsets_for_drop_shadow(o, shadow(-2, 5, 2)); }, -8, -1, 4, 11},
        {"shadow 2 0 0", [&](auto& o) { extend_filter_outsets_for_drop_shadow(o, shadow(2, 0, 0)); }, 0, 0, 2, 0},
        {"shadow at origin", [&](auto& o) { extend_filter_outsets_for_drop_shadow(o, shadow(0, 0, 0)); }, 0, 0, 0, 0},
        {"two shadows accumulate",
         [&](auto& o) {
             extend_filter_outsets_for_drop_shadow(o, shadow(-5, 0, 0));
             extend_filter_outsets_for_drop_shadow(o, shadow(-5, 0, 0));
         },
         -10, 0, 0, 0},
    };
    for (const Case& test_case : cases) {
        FilterOutsets outsets;
        test_case.apply(outsets);
        EXPECT_EQ(outsets, (FilterOutsets{pt(test_case.left), pt(test_case.top), pt(test_case.right), pt(test_case.bottom)}))
            << test_case.name;
    }
    FilterOutsets huge;
    extend_filter_outsets_for_blur(huge, pt(1073741824.0));
    EXPECT_EQ(huge.left, Pt::from_raw(canvas::kPtRawMin));
    EXPECT_EQ(huge.right, Pt::from_raw(canvas::kPtRawMax));
    extend_filter_outsets_for_blur(huge, pt(1));
    EXPECT_EQ(huge.right, Pt::from_raw(canvas::kPtRawMax));
}

TEST(FilterOutsets, WholeFilters) {
    canvas::PaintFilterSpec summary;
    summary.blur_radius = pt(1);
    summary.drop_shadows.push_back(canvas::FilterDropShadowSpec{pt(10), Pt{}, Pt{}, {}, 1.0f, false});
    EXPECT_EQ(filter_outsets(summary), (FilterOutsets{pt(-3), pt(-3), pt(13), pt(3)}));

    canvas::PaintFilterSpec ordered;
    ordered.operations.push_back(canvas::FilterOperation{canvas::FilterOperation::Saturate{0.5f}});
    ordered.operations.push_back(canvas::FilterOperation{canvas::FilterOperation::Blur{pt(2)}});
    EXPECT_EQ(filter_outsets(ordered), (FilterOutsets{pt(-6), pt(-6), pt(6), pt(6)}));
    ordered.operations.push_back(canvas::FilterOperation{canvas::FilterOperation::Url{"#f"}});
    EXPECT_EQ(filter_outsets(ordered), std::nullopt);
}

}  // namespace
}  // namespace qm::layout
