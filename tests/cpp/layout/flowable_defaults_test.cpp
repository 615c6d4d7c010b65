#include "layout/flowable.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/debug_text.h"
#include "flowable_test_kinds.h"

namespace qm::layout::test {
namespace {

const Pt kPageWidth = pts(595);
const Pt kPageHeight = pts(842);

std::string drawn_text(const std::function<void(Canvas&)>& paint) {
    Canvas canvas = canvas::canvas_new(kPageWidth, kPageHeight);
    paint(canvas);
    return canvas::debug_text(canvas.commands());
}

// A kind with nothing to say: the answers pagination and the layouts meet most.
TEST(FlowableDefaults, KindWithNothingToSay) {
    const BareKind bare;
    const Pt w = pts(300);
    const Pt h = pts(200);

    EXPECT_EQ(bare.wrap(w, h), WrapSize{});
    EXPECT_EQ(bare.wrap_stretched(w, h), WrapSize{});
    EXPECT_EQ(bare.wrap_stretched_with_basis(w, pts(100), h), WrapSize{});
    EXPECT_FALSE(bare.split(w, h).has_value());
    EXPECT_EQ(bare.with_fixed_size(w, h), nullptr);
    EXPECT_FALSE(bare.natural_width().has_value());
    EXPECT_FALSE(bare.min_content_width(w).has_value());
    EXPECT_FALSE(bare.inline_baseline(w).has_value());
    EXPECT_FALSE(bare.contains_out_of_flow());
    EXPECT_EQ(bare.clear_side(), ClearSide::None);
    EXPECT_EQ(static_cast<int>(bare.clear_side()), 255);
    EXPECT_EQ(bare.float_placement(w, h), FloatPlacement{});
    EXPECT_EQ(static_cast<int>(bare.float_placement(w, h).side), 2);
    EXPECT_EQ(bare.grid_row_span(), 1u);
    EXPECT_EQ(bare.grid_column_span(), 1u);
    EXPECT_EQ(bare.z_index(), 0);
    EXPECT_EQ(bare.horizontal_extras(w), Pt{});
    EXPECT_TRUE(bare.footnotes().empty());
    EXPECT_TRUE(bare.metadata().empty());

    const BreakHints hints = bare.break_hints();
    EXPECT_FALSE(hints.page_name.has_value());
    EXPECT_EQ(hints.orphans, 2u);
    EXPECT_EQ(hints.widows, 2u);
    EXPECT_EQ(hints.break_inside, BreakInsideValue::Auto);
    EXPECT_EQ(hints.break_before, BreakValue::Auto);
    EXPECT_EQ(hints.break_after, BreakValue::Auto);

    const FragmentSplit fragment = bare.split_grid_row_fragment(w, h);
    EXPECT_EQ(fragment.state, FragmentState::NoCut);
    EXPECT_EQ(fragment.first, nullptr);
    EXPECT_EQ(fragment.rest, nullptr);

    // Every drawing operation draws nothing.
    const std::string nothing = drawn_text([](Canvas&) {});
    const Pt x = pts(10);
    const Pt y = pts(20);
    EXPECT_EQ(drawn_text([&](Canvas& c) { bare.draw(c, x, y, w, h); }), nothing);
    EXPECT_EQ(drawn_text([&](Canvas& c) { bare.draw_stretched_height(c, x, y, w, h); }), nothing);
    EXPECT_EQ(drawn_text([&](Canvas& c) { bare.draw_stretched(c, x, y, w, h, true); }), nothing);
    EXPECT_EQ(drawn_text([&](Canvas& c) { bare.draw_stretched_with_basis(c, x, y, w, w, h, true); }),
              nothing);
    EXPECT_EQ(drawn_text([&](Canvas& c) { bare.draw_fixed_height(c, x, y, w, h); }), nothing);
    EXPECT_EQ(drawn_text([&](Canvas& c) { bare.draw_leader(c, x, y, w, h, x); }), nothing);
}

TEST(FlowableDefaults, DrawOriginIsTheDrawnBoxWhateverTheAvailableSize) {
    const BareKind bare;
    struct Case {
        Pt avail_w, avail_h;
    };
    const Case cases[] = {
        {pts(300), pts(200)},
        {Pt{}, Pt{}},
        {canvas::kPtUnbounded, canvas::kPtUnbounded},
        {pts(-5), pts(-7)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bare.draw_origin(pts(10), mpt(20500), c.avail_w, c.avail_h, pts(120), pts(40)),
                  (Rect{pts(10), mpt(20500), pts(120), pts(40)}))
            << debug_text(WrapSize{c.avail_w, c.avail_h});
    }
}

TEST(FlowableDefaults, OuterSizesAreTheArgumentClampedAtZero) {
    const BareKind bare;
    struct Case {
        Pt size, outer;
    };
    const Case cases[] = {
        {mpt(120500), mpt(120500)},
        {Pt{}, Pt{}},
        {mpt(-1), Pt{}},
        {pts(-5), Pt{}},
        {Pt::from_raw(canvas::kPtRawMin), Pt{}},
        {canvas::kPtUnbounded, canvas::kPtUnbounded},
    };
    for (const Case& c : cases) {
        // The available sizes never enter the answer.
        EXPECT_EQ(bare.outer_width(c.size, pts(10)), c.outer) << canvas::debug_text(c.size);
        EXPECT_EQ(bare.outer_height(c.size, pts(10), pts(20)), c.outer) << canvas::debug_text(c.size);
    }
}

// The stretched sizing operations answer the kind's own wrap; the percentage base is dropped.
TEST(FlowableDefaults, StretchedSizesFollowWrap) {
    const ProbeKind probe("p", {});
    struct Case {
        Pt w, basis, h;
    };
    const Case cases[] = {
        {pts(300), pts(600), pts(200)},
        {pts(80), Pt{}, canvas::kPtUnbounded},
        {Pt{}, pts(50), Pt{}},
    };
    for (const Case& c : cases) {
        const WrapSize own = probe.wrap(c.w, c.h);
        EXPECT_EQ(probe.wrap_stretched(c.w, c.h), own) << debug_text(own);
        EXPECT_EQ(probe.wrap_stretched_with_basis(c.w, c.basis, c.h), own) << debug_text(own);
    }
}

// Each paired drawing operation draws exactly as draw in the same box: the percentage base,
// the stretch switch and the leader origin are not passed on.
TEST(FlowableDefaults, DrawingVariantsDrawAsDraw) {
    const ProbeKind probe("p", {});
    const Pt x = pts(11);
    const Pt y = pts(22);
    const Pt w = pts(333);
    const Pt h = pts(44);
    const Pt other = pts(555);
    const std::string expected = drawn_text([&](Canvas& c) { probe.draw(c, x, y, w, h); });

    struct Case {
        const char* name;
        std::function<void(Canvas&)> paint;
    };
    const Case cases[] = {
        {"draw_stretched_height", [&](Canvas& c) { probe.draw_stretched_height(c, x, y, w, h); }},
        {"draw_stretched off", [&](Canvas& c) { probe.draw_stretched(c, x, y, w, h, false); }},
        {"draw_stretched on", [&](Canvas& c) { probe.draw_stretched(c, x, y, w, h, true); }},
        {"draw_stretched_with_basis off",
         [&](Canvas& c) { probe.draw_stretched_with_basis(c, x, y, w, other, h, false); }},
        {"draw_stretched_with_basis on",
         [&](Canvas& c) { probe.draw_stretched_with_basis(c, x, y, w, other, h, true); }},
        {"draw_fixed_height", [&](Canvas& c) { probe.draw_fixed_height(c, x, y, w, h); }},
        {"draw_leader", [&](Canvas& c) { probe.draw_leader(c, x, y, w, h, other); }},
    };
    for (const Case& c : cases) EXPECT_EQ(drawn_text(c.paint), expected) << c.name;
}

// The intrinsic widths answer the natural width, and the alignment baseline the last baseline
// at the same width.
TEST(FlowableDefaults, MeasuresWrittenInTermsOfOtherAnswers) {
    struct Case {
        std::optional<Pt> natural_width;
        bool has_baseline;
    };
    const Case cases[] = {
        {mpt(72250), true},
        {Pt{}, false},
        {std::nullopt, true},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        ProbeKind::Settings settings;
        settings.natural_width = c.natural_width;
        settings.has_baseline = c.has_baseline;
        const ProbeKind probe("p", settings);
        for (const Pt avail_w : {pts(300), pts(10), canvas::kPtUnbounded}) {
            EXPECT_EQ(probe.min_content_width(avail_w), c.natural_width);
            EXPECT_EQ(probe.max_content_width(avail_w), c.natural_width);
            EXPECT_EQ(probe.inline_baseline(avail_w), probe.last_baseline(avail_w));
        }
    }
    ProbeKind::Settings with_baseline;
    with_baseline.has_baseline = true;
    EXPECT_EQ(ProbeKind("p", with_baseline).inline_baseline(pts(300)), pts(100));
}

TEST(FlowableDefaults, ContainsOutOfFlowIsOwnAnswer) {
    for (const bool out_of_flow : {false, true}) {
        ProbeKind::Settings settings;
        settings.out_of_flow = out_of_flow;
        const ProbeKind probe("p", settings);
        EXPECT_EQ(probe.contains_out_of_flow(), out_of_flow);
    }
}

// The grid-row fragment of a kind without its own is its split: a pair is a cut, none is none.
TEST(FlowableDefaults, GridRowFragmentRepacksSplit) {
    ProbeKind::Settings settings;
    settings.min_first_height = pts(50);
    const ProbeKind probe("p", settings);
    struct Case {
        Pt avail_h;
        FragmentState state;
        const char* first;
        const char* rest;
    };
    const Case cases[] = {
        {pts(50), FragmentState::Cut, "p first", "p rest"},
        {pts(400), FragmentState::Cut, "p first", "p rest"},
        {mpt(49999), FragmentState::NoCut, "", ""},
        {Pt{}, FragmentState::NoCut, "", ""},
    };
    for (const Case& c : cases) {
        const FragmentSplit fragment = probe.split_grid_row_fragment(pts(300), c.avail_h);
        EXPECT_EQ(fragment.state, c.state) << canvas::debug_text(c.avail_h);
        EXPECT_EQ(probe_label(fragment.first), c.first);
        EXPECT_EQ(probe_label(fragment.rest), c.rest);
        EXPECT_EQ(fragment.first == nullptr, c.state == FragmentState::NoCut);
        EXPECT_EQ(fragment.rest == nullptr, c.state == FragmentState::NoCut);
    }
}

// Every copying operation without an answer of its own is a plain clone_box: a new flowable.
TEST(FlowableDefaults, CopiesAreClones) {
    const ProbeKind probe("p", {});
    struct Case {
        const char* name;
        std::function<FlowableBox()> copy;
    };
    const Case cases[] = {
        {"with_extent", [&] { return probe.with_extent(pts(30)); }},
        {"with_extent negative", [&] { return probe.with_extent(pts(-30)); }},
        {"as_formatting_context_root", [&] { return probe.as_formatting_context_root(); }},
        {"variant_copy_a", [&] { return probe.variant_copy_a(); }},
        {"variant_copy_b", [&] { return probe.variant_copy_b(); }},
        {"variant_copy_c", [&] { return probe.variant_copy_c(); }},
        {"variant_copy_d", [&] { return probe.variant_copy_d(pts(3)); }},
        {"pixel_snapped_copy_a", [&] { return probe.pixel_snapped_copy_a(); }},
        {"pixel_snapped_copy_b", [&] { return probe.pixel_snapped_copy_b(); }},
        {"variant_copy_f", [&] { return probe.variant_copy_f(); }},
        {"extract_positioned", [&] { return probe.extract_positioned().remaining; }},
    };
    for (const Case& c : cases) {
        const FlowableBox copy = c.copy();
        EXPECT_EQ(probe_label(copy), "p copy") << c.name;
        EXPECT_NE(copy.get(), &probe) << c.name;
    }
    EXPECT_EQ(probe.label(), "p");
    EXPECT_TRUE(probe.extract_positioned().extracted.empty());
}

}  // namespace
}  // namespace qm::layout::test
