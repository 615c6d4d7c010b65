#include "layout/svg_flowable.h"

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/debug_text.h"

namespace qm::layout {
namespace {

using canvas::CanvasCommand;
using canvas::pt_from_f32;

const std::string kSource =
    "<svg viewBox=\"0 0 40 45\"><g data-qm-id=\"a\"><rect width=\"40\" height=\"45\"/></g>"
    "<g data-qm-id=\"out\"><rect x=\"100\" width=\"1\" height=\"1\"/></g></svg>";

SvgFlowable::Fields fields(float w, float h) {
    SvgFlowable::Fields f;
    f.source = kSource;
    f.compiled = svg::compile_svg_shared(kSource, pt_from_f32(w), pt_from_f32(h));
    f.natural_size = WrapSize{pt_from_f32(w), pt_from_f32(h)};
    return f;
}

std::vector<CanvasCommand> draw(const Flowable& flowable, Pt w, Pt h) {
    canvas::Canvas canvas = canvas::canvas_new(pt_from_f32(500), pt_from_f32(500));
    flowable.draw(canvas, pt_from_f32(10), pt_from_f32(20), w, h);
    return canvas.commands();
}

template <typename T>
std::size_t count(const std::vector<CanvasCommand>& commands) {
    std::size_t n = 0;
    for (const auto& c : commands) n += c.is<T>() ? 1 : 0;
    return n;
}

TEST(SvgFlowable, WrapAndSplit) {
    SvgFlowable::Fields stretched = fields(40, 100);
    stretched.stretch = true;
    EXPECT_EQ(SvgFlowable(stretched).wrap(pt_from_f32(300), canvas::kPtUnbounded), (WrapSize{pt_from_f32(300), pt_from_f32(100)}));
    EXPECT_EQ(SvgFlowable(stretched).wrap(Pt{}, pt_from_f32(50)), (WrapSize{pt_from_f32(40), pt_from_f32(50)}));
    EXPECT_FALSE(SvgFlowable(stretched).split(pt_from_f32(300), pt_from_f32(40)).has_value());

    const SvgFlowable whole(fields(40, 100));
    for (float h : {100.0f, 0.0f, 120.0f}) EXPECT_FALSE(whole.split(pt_from_f32(300), pt_from_f32(h)).has_value()) << h;
    auto pieces = whole.split(pt_from_f32(30), pt_from_f32(40));
    ASSERT_TRUE(pieces.has_value());
    const auto& first = static_cast<const SvgFlowable&>(*pieces->first).fields();
    const auto& second = static_cast<const SvgFlowable&>(*pieces->rest).fields();
    EXPECT_EQ(first.natural_size, (WrapSize{pt_from_f32(40), pt_from_f32(40)}));
    EXPECT_EQ(second.natural_size, (WrapSize{pt_from_f32(40), pt_from_f32(60)}));
    EXPECT_EQ(first.unsplit_size, (std::optional<WrapSize>(WrapSize{pt_from_f32(30), pt_from_f32(100)})));
    EXPECT_EQ(second.slice_offset, pt_from_f32(40));
    auto again = pieces->rest->split(pt_from_f32(300), pt_from_f32(25));
    ASSERT_TRUE(again.has_value());
    const auto& third = static_cast<const SvgFlowable&>(*again->rest).fields();
    EXPECT_EQ(third.slice_offset, pt_from_f32(65));
    EXPECT_EQ(third.unsplit_size, first.unsplit_size);
    EXPECT_EQ(whole.split(pt_from_f32(-5), pt_from_f32(40))->first->wrap(pt_from_f32(1), pt_from_f32(1)).height, pt_from_f32(40));
    EXPECT_EQ(static_cast<const SvgFlowable&>(*whole.split(pt_from_f32(-5), pt_from_f32(40))->first).fields().unsplit_size->width, Pt{});

    EXPECT_EQ(whole.with_fixed_size(pt_from_f32(1), pt_from_f32(1)), nullptr);
    const auto sized = SvgFlowable(stretched).with_fixed_size(pt_from_f32(7), pt_from_f32(8));
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->wrap(pt_from_f32(300), pt_from_f32(300)), (WrapSize{pt_from_f32(7), pt_from_f32(8)}));
    EXPECT_TRUE(whole.is_atomic());
    EXPECT_EQ(whole.type_name(), "quillmark::flowable::SvgFlowable");
}

TEST(SvgFlowable, DrawsInPlaceAsAFormOrRecompiled) {
    // Fitted to its compiled size: drawn in place.
    const auto in_place = draw(SvgFlowable(fields(40, 45)), pt_from_f32(40), pt_from_f32(45));
    EXPECT_EQ(count<canvas::DefineForm>(in_place), 0u);
    EXPECT_EQ(in_place[0], CanvasCommand(canvas::SaveState{}));
    EXPECT_EQ(in_place[1], CanvasCommand(canvas::ClipRect{pt_from_f32(10), pt_from_f32(20), pt_from_f32(40), pt_from_f32(45)}));

    // Fitted to another size without a slot: a form of the compiled size drawn scaled.
    SvgFlowable::Fields tall = fields(40, 45);
    tall.natural_size = WrapSize{pt_from_f32(40), pt_from_f32(90)};
    const auto scaled = draw(SvgFlowable(tall), pt_from_f32(40), pt_from_f32(90));
    ASSERT_EQ(count<canvas::DefineForm>(scaled), 1u);
    for (const auto& c : scaled)
        if (const auto* form = c.get_if<canvas::DefineForm>()) {
            EXPECT_EQ(form->width, pt_from_f32(40));
            EXPECT_EQ(form->height, pt_from_f32(45));
            EXPECT_TRUE(form->resource_id.starts_with("svg:"));
        } else if (const auto* use = c.get_if<canvas::DrawForm>()) {
            EXPECT_EQ(use->height, pt_from_f32(90));
        }

    // With a slot: recompiled at the fitted size and drawn in place, once per size.
    tall.recompile_cache = std::make_shared<SvgRecompileSlot>();
    const SvgFlowable recompiling(tall);
    EXPECT_EQ(count<canvas::DefineForm>(draw(recompiling, pt_from_f32(40), pt_from_f32(90))), 0u);
    const auto kept = tall.recompile_cache->drawing;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->height, pt_from_f32(90));
    draw(*recompiling.clone_box(), pt_from_f32(40), pt_from_f32(90));
    EXPECT_EQ(tall.recompile_cache->drawing, kept);

    SvgFlowable::Fields always = fields(40, 45);
    always.always_form = true;
    EXPECT_EQ(count<canvas::DefineForm>(draw(SvgFlowable(always), pt_from_f32(40), pt_from_f32(45))), 1u);

    // The second piece is placed at its slice offset and clipped to its own box.
    SvgFlowable::Fields piece = fields(40, 45);
    piece.natural_size = WrapSize{pt_from_f32(40), pt_from_f32(20)};
    piece.unsplit_size = WrapSize{pt_from_f32(40), pt_from_f32(45)};
    piece.slice_offset = pt_from_f32(25);
    const auto slice = draw(SvgFlowable(piece), pt_from_f32(40), pt_from_f32(20));
    EXPECT_EQ(slice[1], CanvasCommand(canvas::ClipRect{pt_from_f32(10), pt_from_f32(20), pt_from_f32(40), pt_from_f32(20)}));
    bool moved = false;
    for (const auto& c : slice)
        if (const auto* move = c.get_if<canvas::MoveTo>()) moved = moved || move->y == pt_from_f32(-5);
    EXPECT_TRUE(moved) << canvas::debug_text(slice);
}

TEST(SvgFlowable, BlendRoleVisibilityAndFragmentMarkers) {
    SvgFlowable::Fields blended = fields(40, 45);
    blended.blend_mode = canvas::BlendMode::Multiply;
    const auto with_blend = draw(SvgFlowable(blended), pt_from_f32(40), pt_from_f32(45));
    EXPECT_EQ(count<canvas::DefineIsolatedForm>(with_blend), 1u);
    EXPECT_EQ(count<canvas::SetBlendMode>(with_blend), 1u);
    canvas::Canvas already = canvas::canvas_new(pt_from_f32(500), pt_from_f32(500));
    canvas::canvas_set_blend_mode(already, canvas::BlendMode::Multiply);
    const std::size_t before = already.commands().size();
    SvgFlowable(blended).draw(already, pt_from_f32(0), pt_from_f32(0), pt_from_f32(40), pt_from_f32(45));
    std::size_t blend_commands = 0;
    for (std::size_t i = before; i < already.commands().size(); ++i) blend_commands += already.commands()[i].is<canvas::SetBlendMode>();
    EXPECT_EQ(blend_commands, 0u);

    SvgFlowable::Fields hidden = fields(40, 45);
    hidden.visible = false;
    hidden.role = std::make_shared<const std::string>("Figure");
    EXPECT_TRUE(draw(SvgFlowable(hidden), pt_from_f32(40), pt_from_f32(45)).empty());

    const auto tagged = draw(SvgFlowable(fields(40, 45)).with_role("Figure"), pt_from_f32(40), pt_from_f32(45));
    EXPECT_TRUE(tagged.front().is<canvas::BeginTag>());
    EXPECT_TRUE(tagged.back().is<canvas::EndTag>());
    // One fragment inside the box: scope, owner, box, scope; the one outside the box gets none.
    std::vector<std::string> metas;
    for (const auto& c : tagged)
        if (const auto* meta = c.get_if<canvas::Meta>()) metas.push_back(std::string(meta->key.view()) + "=" + meta->value);
    ASSERT_EQ(metas.size(), 4u);
    EXPECT_EQ(metas[0], "__qm_diag_scope_begin=svg-authoring-fragment");
    EXPECT_EQ(metas[1], "qm.owner.source_id=a");
    EXPECT_TRUE(metas[2].starts_with("__qm_bbox="));
    EXPECT_EQ(metas[3], "__qm_diag_scope_end=svg-authoring-fragment");
}

}  // namespace
}  // namespace qm::layout
