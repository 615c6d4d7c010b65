// The container's draw: effect groups in their nesting order, the painting order of its
// children, overflow clips and the canvas stacks it pushes for its children.

#include <gtest/gtest.h>

#include <functional>

#include "canvas/canvas.h"
#include "canvas/debug_text.h"
#include "container_test_kinds.h"
#include "recorded_commands.h"
#include "layout/container_flowable.h"
#include "layout/positioned_flowables.h"

namespace qm::layout {
namespace {

using namespace test;

Canvas page() { return canvas::canvas_new(pt(600), pt(800)); }

// The finished page's commands: deferred layers are sorted into the page when they close.
std::vector<canvas::CanvasCommand> drawn(const ContainerFlowable& c, Pt x = Pt{}, Pt y = Pt{}) {
    Canvas canvas = page();
    const WrapSize size = c.wrap(pt(600), pt(800));
    c.draw(canvas, x, y, pt(600), pt(800));
    (void)size;
    canvas::Document document = canvas::canvas_finish(std::move(canvas));
    return document.pages.front().commands;
}

// The kinds of the top-level commands, by name.
std::vector<std::string> kinds(const std::vector<canvas::CanvasCommand>& commands) {
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& command : commands) out.emplace_back(canvas::command_kind_name(command.kind()));
    return out;
}

std::vector<std::string> drawn_labels(const std::vector<canvas::CanvasCommand>& commands) {
    std::vector<std::string> out;
    for (const auto& [key, value] : metas(commands)) out.push_back(key);
    return out;
}

const canvas::DefineIsolatedForm* first_isolated_form(const std::vector<canvas::CanvasCommand>& commands) {
    for (const canvas::CanvasCommand& command : commands) {
        if (const auto* form = command.get_if<canvas::DefineIsolatedForm>()) return form;
    }
    return nullptr;
}

TEST(ContainerDraw, ChildrenInPaintingOrder) {
    const auto positioned = [](double height, std::int32_t z) {
        BlockKind::Settings settings;
        settings.height = pt(height);
        settings.positioned = true;
        settings.z = z;
        return settings;
    };
    const ContainerFlowable c = container(boxes(block("z2", positioned(10, 2)), block("z-1", positioned(10, -1)),
                                                block("z0", positioned(10, 0)), block("z1", positioned(10, 1)),
                                                block("flow", 10), block("z2b", positioned(10, 2))));
    EXPECT_EQ(drawn_labels(drawn(c)), (std::vector<std::string>{"z-1", "flow", "z0", "z1", "z2", "z2b"}));
}

TEST(ContainerDraw, ChildPositionsFollowTheLayout) {
    struct Case {
        const char* name;
        std::function<std::vector<FlowableBox>()> children;
        std::vector<double> tops;
    };
    const auto margins = [](double height, double top, double bottom) {
        BlockKind::Settings settings;
        settings.height = pt(height + top + bottom);
        settings.margins = VerticalMargins{pt(top), pt(bottom)};
        return settings;
    };
    const Case cases[] = {
        {"margins 10 and 4 collapse to 10", [&] { return boxes(block("a", margins(20, 0, 10)), block("b", margins(20, 4, 0))); }, {1, 27}},
        {"margins 10 and -4 give 6", [&] { return boxes(block("a", margins(20, 0, 10)), block("b", margins(20, -4, 0))); }, {1, 31}},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        c.record_mut().border_widths = edges(1, 0, 0, 0);
        std::vector<std::string> values;
        for (const auto& [key, value] : metas(drawn(c))) values.push_back(value);
        ASSERT_EQ(values.size(), test_case.tops.size()) << test_case.name;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_NE(values[i].find("y: " + canvas::debug_text(pt(test_case.tops[i]))), std::string::npos)
                << test_case.name << " " << values[i];
        }
    }
}

TEST(ContainerDraw, EffectGroupsNestInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        std::string outer_key_prefix;
    };
    canvas::PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    const Case cases[] = {
        {"opacity", [](auto& c) { c.record_mut().opacity = 0.5f; }, "composite:"},
        {"blend mode", [](auto& c) { c.record_mut().blend_mode = canvas::BlendMode::Multiply; }, "composite:"},
        {"isolation", [](auto& c) { c.record_mut().isolate = true; }, "isolation:"},
        {"clip root", [](auto& c) { c.record_mut().clip_inset = zero_lengths<4>(); }, "clip-root:"},
        {"will-change", [](auto& c) { c.record_mut().will_change_group = true; }, "will-change-root:"},
        {"mask", [](auto& c) { c.record_mut().has_mask = true; }, "mask-root:"},
        {"opacity outside isolation", [](auto& c) { c.record_mut().opacity = 0.5f; c.record_mut().isolate = true; }, "composite:"},
        {"backdrop", [&](auto& c) { c.record_mut().backdrop_filter = blur; }, "backdrop-root:"},
        {"clip outside the mask", [](auto& c) { c.record_mut().has_mask = true; c.record_mut().clip_inset = zero_lengths<4>(); }, "clip-root:"},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        test_case.setup(c);
        const std::vector<canvas::CanvasCommand> commands = drawn(c);
        const canvas::DefineIsolatedForm* form = first_isolated_form(commands);
        ASSERT_NE(form, nullptr) << test_case.name;
        EXPECT_EQ(form->resource_id.rfind(test_case.outer_key_prefix, 0), 0u) << test_case.name << " " << form->resource_id;
        // The child is drawn once, inside the innermost group.
        EXPECT_TRUE(drawn_labels(commands).empty()) << test_case.name;
    }
}

TEST(ContainerDraw, CompositeGroupSetsOpacityAndBlendMode) {
    struct Case {
        float opacity;
        canvas::BlendMode mode;
        bool group, opacity_command, blend_command;
    };
    const Case cases[] = {
        {0.999999f, canvas::BlendMode::Normal, false, false, false},
        {0.999998f, canvas::BlendMode::Normal, true, true, false},
        {1.0f, canvas::BlendMode::Screen, true, false, true},
        {-3.0f, canvas::BlendMode::Normal, true, true, false},
        {std::numeric_limits<float>::quiet_NaN(), canvas::BlendMode::Normal, false, false, false},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        c.record_mut().opacity = test_case.opacity;
        c.record_mut().blend_mode = test_case.mode;
        const std::vector<std::string> names = kinds(drawn(c));
        const auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
        EXPECT_EQ(has("DefineIsolatedForm"), test_case.group) << test_case.opacity;
        EXPECT_EQ(has("SetOpacity"), test_case.opacity_command) << test_case.opacity;
        EXPECT_EQ(has("SetBlendMode"), test_case.blend_command) << test_case.opacity;
    }
}

TEST(ContainerDraw, FilterGroupDefersItsForm) {
    canvas::PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    ContainerFlowable c = container(boxes(block("child", 10)));
    c.record_mut().filter = blur;
    const std::vector<std::string> names = kinds(drawn(c));
    EXPECT_EQ(names.front(), "DefineForm");
    EXPECT_NE(std::find(names.begin(), names.end(), "DrawFilteredForm"), names.end());

    // Under a pending mask the filter goes inside the masked copy.
    c.record_mut().has_mask = true;
    const std::vector<canvas::CanvasCommand> masked = drawn(c);
    const canvas::DefineIsolatedForm* form = first_isolated_form(masked);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->resource_id.rfind("mask-root:", 0), 0u);
    const std::vector<std::string> inner = kinds(form->commands);
    EXPECT_NE(std::find(inner.begin(), inner.end(), "DrawFilteredForm"), inner.end());
}

TEST(ContainerDraw, BackdropFilterNeedsAVisibleBox) {
    canvas::PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    for (bool visible : {true, false}) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        c.record_mut().backdrop_filter = blur;
        c.record_mut().paints_decoration = visible;
        const std::vector<std::string> names = kinds(drawn(c));
        EXPECT_EQ(std::find(names.begin(), names.end(), "ApplyBackdropFilter") != names.end(), visible);
        EXPECT_NE(std::find(names.begin(), names.end(), "DefineIsolatedForm"), names.end());
    }
}

// The extent of the clip the draw records: a ClipRect, or the points of a clipping path.
std::optional<Rect> recorded_clip(const std::vector<canvas::CanvasCommand>& commands) {
    std::optional<Rect> extent;
    std::vector<canvas::Point> points;
    for (const canvas::CanvasCommand& command : commands) {
        if (const auto* rect = command.get_if<canvas::ClipRect>()) return Rect{rect->x, rect->y, rect->width, rect->height};
        // A painted path (the border) is not a clip.
        if (command.is<canvas::Stroke>() || command.is<canvas::Fill>()) points.clear();
        if (const auto* move = command.get_if<canvas::MoveTo>()) points.push_back({move->x, move->y});
        if (const auto* line = command.get_if<canvas::LineTo>()) points.push_back({line->x, line->y});
        if (const auto* curve = command.get_if<canvas::CurveTo>()) points.push_back({curve->x, curve->y});
        if (command.is<canvas::ClipPath>() && !points.empty()) {
            Pt left = points[0].x, top = points[0].y, right = left, bottom = top;
            for (const canvas::Point& p : points) {
                left = canvas::pt_min(left, p.x);
                top = canvas::pt_min(top, p.y);
                right = canvas::pt_max(right, p.x);
                bottom = canvas::pt_max(bottom, p.y);
            }
            return Rect{left, top, canvas::pt_sub(right, left), canvas::pt_sub(bottom, top)};
        }
    }
    return extent;
}

TEST(ContainerDraw, OverflowClips) {
    struct Case {
        style::Overflow x, y;
        Rect clip;
    };
    const Pt open_start = pt(-1'000'000);
    const Pt open_length = pt(2'000'000);
    const Case cases[] = {
        {style::Overflow::Hidden, style::Overflow::Visible, Rect{pt(2), open_start, pt(596), open_length}},
        {style::Overflow::Visible, style::Overflow::Hidden, Rect{open_start, pt(2), open_length, pt(10)}},
        {style::Overflow::Clip, style::Overflow::Clip, Rect{pt(1), pt(1), pt(598), pt(12)}},
        {style::Overflow::Hidden, style::Overflow::Clip, Rect{pt(2), pt(1), pt(596), pt(12)}},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        c.record_mut().border_widths = edges(2, 2, 2, 2);
        c.record_mut().overflow_x = test_case.x;
        c.record_mut().overflow_y = test_case.y;
        c.record_mut().overflow_clip_margin = abs_len(1);
        const std::optional<Rect> clip = recorded_clip(drawn(c));

        ASSERT_TRUE(clip);
        EXPECT_EQ(*clip, test_case.clip) << canvas::debug_text(*clip);
    }
}

// A child that records the canvas stacks it sees.
class StackProbe final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<StackProbe>(); }
    std::string_view type_name() const override { return "test::StackProbe"; }
    WrapSize wrap(Pt, Pt) const override { return WrapSize{Pt{}, pt(10)}; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        std::string seen;
        if (const auto block_rect = canvas::canvas_top_containing_block(canvas)) seen += "block " + canvas::debug_text(*block_rect);
        if (const auto entry = canvas::canvas_top_perspective(canvas)) seen += " perspective " + canvas::debug_text(entry->distance);
        canvas::canvas_meta(canvas, "stacks", seen);
    }
};

TEST(ContainerDraw, ContainingBlockAndPerspective) {
    ContainerFlowable c = container(boxes(std::make_unique<StackProbe>()));
    c.record_mut().padding = edges(5, 5, 5, 5);
    c.record_mut().contains_positioned = true;
    c.record_mut().box_transform.mut().perspective = abs_len(100);
    Canvas canvas = page();
    c.draw(canvas, pt(10), pt(20), pt(600), pt(800));
    const auto seen = metas(canvas.commands());
    ASSERT_EQ(seen.size(), 1u);
    // The containing block is the padding box: the 10 pt high content and its 5 pt paddings.
    EXPECT_EQ(seen[0].second, "block " + canvas::debug_text(Rect{pt(10), pt(20), pt(600), pt(20)}) + " perspective " +
                                  canvas::debug_text(pt(100)));
    // Every stack is popped when the draw ends.
    EXPECT_FALSE(canvas::canvas_top_containing_block(canvas));
    EXPECT_FALSE(canvas::canvas_top_perspective(canvas));

    ContainerFlowable flat = container(boxes(std::make_unique<StackProbe>()));
    flat.record_mut().box_transform.mut().perspective = abs_len(0);
    Canvas other = page();
    flat.draw(other, Pt{}, Pt{}, pt(600), pt(800));
    EXPECT_EQ(metas(other.commands())[0].second, "");
}

TEST(ContainerDraw, StructureElementAndEmptyContainer) {
    ContainerFlowable c = container({});
    c.with_role("Div");
    const std::vector<std::string> names = kinds(drawn(c));
    EXPECT_NE(std::find(names.begin(), names.end(), "BeginTag"), names.end());
    EXPECT_EQ(names.back(), "EndTag");
}

TEST(ContainerDraw, StackingContextFlushesItsLayer) {
    BlockKind::Settings top;
    top.positioned = true;
    top.z = 5;
    top.height = pt(10);
    for (bool stacking : {true, false}) {
        ContainerFlowable inner = container(boxes(block("inner z5", top)));
        inner.record_mut().flush_deferred_layer = stacking;
        BlockKind::Settings low = top;
        low.z = 1;
        ContainerFlowable outer = container(boxes(std::make_unique<ContainerFlowable>(std::move(inner)), block("outer z1", low)));
        const std::vector<std::string> labels = drawn_labels(drawn(outer));
        // Flushed at the inner box's end, z 5 stays below the outer z 1; merged, it sorts above.
        EXPECT_EQ(labels, (stacking ? std::vector<std::string>{"inner z5", "outer z1"}
                                    : std::vector<std::string>{"outer z1", "inner z5"}));
    }
}

// The clip rectangles in force where the first command that matches is drawn.
std::vector<Rect> clips_at_first(const std::vector<canvas::CanvasCommand>& commands,
                                 const std::function<bool(const canvas::CanvasCommand&)>& wanted) {
    std::vector<std::vector<Rect>> saved;
    std::vector<Rect> in_force;
    for (const canvas::CanvasCommand& command : commands) {
        if (wanted(command)) return in_force;
        if (command.is<canvas::SaveState>()) saved.push_back(in_force);
        if (command.is<canvas::RestoreState>() && !saved.empty()) {
            in_force = std::move(saved.back());
            saved.pop_back();
        }
        if (const auto* rect = command.get_if<canvas::ClipRect>()) in_force.push_back(Rect{rect->x, rect->y, rect->width, rect->height});
    }
    ADD_FAILURE() << "nothing drawn";
    return {};
}

TEST(ContainerDraw, DeferredContentKeepsTheOverflowClipItLeaves) {
    canvas::PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    BlockKind::Settings raised;
    raised.positioned = true;
    raised.z = 3;
    raised.height = pt(10);
    const struct {
        const char* name;
        std::function<FlowableBox()> child;
        std::function<bool(const canvas::CanvasCommand&)> drawn;
    } cases[] = {
        {"filtered child",
         [&] {
             ContainerFlowable filtered = container(boxes(block("blurred", 10)));
             filtered.record_mut().filter = blur;
             return std::make_unique<ContainerFlowable>(std::move(filtered));
         },
         [](const canvas::CanvasCommand& command) { return command.is<canvas::DrawFilteredForm>(); }},
        {"raised child", [&] { return block("raised", raised); },
         [](const canvas::CanvasCommand& command) {
             const auto* meta = command.get_if<canvas::Meta>();
             return meta && meta->key == "raised";
         }},
    };
    for (const auto& test_case : cases) {
        // The clipping box is no stacking context: its layer merges into the outer one.
        ContainerFlowable clipping = container(boxes(test_case.child()));
        clipping.record_mut().border_widths = edges(2, 2, 2, 2);
        clipping.record_mut().overflow_x = style::Overflow::Hidden;
        clipping.record_mut().overflow_y = style::Overflow::Hidden;
        ContainerFlowable outer = container(boxes(std::make_unique<ContainerFlowable>(std::move(clipping))));
        const std::vector<Rect> clips = clips_at_first(drawn(outer), test_case.drawn);
        EXPECT_NE(std::find(clips.begin(), clips.end(), Rect{pt(2), pt(2), pt(596), pt(10)}), clips.end())
            << test_case.name;
    }
}

TEST(ContainerDraw, ARaisedFilteredChildDrawsItsFormAfterDefiningIt) {
    canvas::PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    ContainerFlowable filtered = container(boxes(block("blurred", 10)));
    filtered.record_mut().filter = blur;
    filtered.record_mut().positioned = true;
    filtered.record_mut().flush_deferred_layer = true;
    RelativePositionedSettings raised;
    raised.z_index = 3;
    ContainerFlowable outer = container(boxes(std::make_unique<RelativePositionedFlowable>(
        std::make_unique<ContainerFlowable>(std::move(filtered)), raised)));
    const std::vector<std::string> names = kinds(drawn(outer));
    const auto defined = std::find(names.begin(), names.end(), "DefineForm");
    const auto drawn_form = std::find(names.begin(), names.end(), "DrawFilteredForm");
    ASSERT_NE(drawn_form, names.end());
    EXPECT_LT(defined, drawn_form);
}

// A 100 x 50 box at (10, 20) with a 4 pt border of the given colours and alphas.
ContainerFlowable bordered(std::array<canvas::Color, 4> colors, std::array<float, 4> alphas) {
    ContainerFlowable c = container({});
    c.record_mut().width = abs_len(92);
    c.record_mut().height = abs_len(42);
    c.record_mut().border_widths = edges(4, 4, 4, 4);
    c.record_mut().border_colors = colors;
    c.record_mut().border_alphas = alphas;
    return c;
}

std::vector<canvas::CanvasCommand> drawn_at(const ContainerFlowable& c) { return drawn(c, pt(10), pt(20)); }

bool has_kind(const std::vector<canvas::CanvasCommand>& commands, const char* name) {
    const std::vector<std::string> names = kinds(commands);
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ContainerDecoration, BackgroundColourUnderAUniformBorder) {
    const canvas::Color red{1, 0, 0};
    ContainerFlowable c = bordered({red, red, red, red}, {1, 1, 1, 1});
    c.record_mut().background_color = canvas::Color{0, 0, 1};
    std::optional<canvas::DrawRect> fill;
    for (const canvas::CanvasCommand& command : drawn_at(c)) {
        if (const auto* rect = command.get_if<canvas::DrawRect>()) fill = *rect;
    }
    ASSERT_TRUE(fill);
    EXPECT_EQ((Rect{fill->x, fill->y, fill->width, fill->height}), (Rect{pt(14), pt(24), pt(92), pt(42)}));

    struct Case {
        float alpha;
        bool opacity;
    };
    for (const Case& test_case : {Case{0.5f, true}, Case{1.0f, false}}) {
        ContainerFlowable translucent = container({});
        translucent.record_mut().height = abs_len(10);
        translucent.record_mut().background_color = canvas::Color{0, 0, 1};
        translucent.record_mut().background_alpha = test_case.alpha;
        const std::vector<canvas::CanvasCommand> commands = drawn_at(translucent);
        EXPECT_EQ(has_kind(commands, "SetOpacity"), test_case.opacity) << test_case.alpha;
        if (test_case.opacity) {
            for (const canvas::CanvasCommand& command : commands) {
                if (const auto* opacity = command.get_if<canvas::SetOpacity>()) {
                    EXPECT_EQ(opacity->fill, 0.5f);
                }
            }
        }
    }
}

TEST(ContainerDecoration, BorderAlphas) {
    const canvas::Color red{1, 0, 0}, blue{0, 0, 1};
    struct Case {
        const char* name;
        std::array<canvas::Color, 4> colors;
        std::array<float, 4> alphas;
        bool opacity, form;
    };
    const Case cases[] = {
        {"uniform translucent", {red, red, red, red}, {0.7f, 0.7f, 0.7f, 0.7f}, true, false},
        {"mixed colours translucent", {red, blue, red, blue}, {0.7f, 0.7f, 0.7f, 0.7f}, true, true},
        {"opaque", {red, blue, red, blue}, {1, 1, 1, 1}, false, false},
        {"per side", {red, red, red, red}, {1, 1, 0.5f, 1}, true, false},
    };
    for (const Case& test_case : cases) {
        const std::vector<canvas::CanvasCommand> commands = drawn_at(bordered(test_case.colors, test_case.alphas));
        EXPECT_EQ(has_kind(commands, "SetOpacity"), test_case.opacity) << test_case.name;
        const canvas::DefineIsolatedForm* form = first_isolated_form(commands);
        EXPECT_EQ(form != nullptr, test_case.form) << test_case.name;
        if (form) {
            EXPECT_EQ(form->resource_id.rfind("border-alpha:", 0), 0u) << test_case.name;
        }
    }
}

TEST(ContainerDecoration, ShadowsPaintLastFirst) {
    ContainerFlowable c = container({});
    c.record_mut().height = abs_len(10);
    css::CssShadow first, second;
    first.color = canvas::Color{1, 0, 0};
    first.offset_x = abs_len(2);
    second.color = canvas::Color{0, 1, 0};
    second.offset_x = abs_len(4);
    c.set_box_shadows({first, second});
    std::vector<canvas::Color> fills;
    for (const canvas::CanvasCommand& command : drawn_at(c)) {
        if (const auto* fill = command.get_if<canvas::SetFillColor>()) fills.push_back(fill->color);
    }
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0], second.color);
    EXPECT_EQ(fills[1], first.color);
}

TEST(ContainerDecoration, HiddenBoxesDrawOnlyTheirChildren) {
    const canvas::Color red{1, 0, 0};
    ContainerFlowable c = bordered({red, red, red, red}, {1, 1, 1, 1});
    c.children.push_back(block("child", 10));
    c.record_mut().background_color = red;
    c.record_mut().paint_extras.mut().has_outline = true;
    c.record_mut().paint_extras.mut().outline_width = abs_len(2);
    c.set_box_shadows({css::CssShadow{}});
    c.record_mut().paints_decoration = false;
    const std::vector<canvas::CanvasCommand> commands = drawn_at(c);
    for (const char* painted : {"DrawRect", "Fill", "Stroke", "SetFillColor"}) {
        EXPECT_FALSE(has_kind(commands, painted)) << painted;
    }
    EXPECT_EQ(drawn_labels(commands), std::vector<std::string>{"child"});
}

TEST(ContainerDecoration, OutlineNeedsAWidth) {
    for (double width : {0.0, 2.0}) {
        ContainerFlowable c = container({});
        c.record_mut().height = abs_len(10);
        c.record_mut().paint_extras.mut().has_outline = true;
        c.record_mut().paint_extras.mut().outline_width = abs_len(width);
        EXPECT_EQ(has_kind(drawn_at(c), "DrawRect") || has_kind(drawn_at(c), "Fill"), width > 0) << width;
    }
}

TEST(ContainerDecoration, SlicedFragmentPaintsTheWholeBoxClipped) {
    ContainerFlowable c = container({});
    c.record_mut().height = abs_len(50);
    c.record_mut().background_color = canvas::Color{0, 0, 1};
    c.record_mut().fragmented_flow = SliceGeometry{zero_lengths<8>(), pt(30), pt(80), {}, {}};
    std::optional<canvas::DrawRect> fill;
    bool clipped = false;
    for (const canvas::CanvasCommand& command : drawn_at(c)) {
        if (command.is<canvas::ClipRect>() || command.is<canvas::ClipPath>()) clipped = true;
        if (const auto* rect = command.get_if<canvas::DrawRect>()) fill = *rect;
    }
    ASSERT_TRUE(fill);
    EXPECT_TRUE(clipped);
    // The whole 80 pt box, shifted up by the 30 pt already placed.
    EXPECT_EQ(fill->y, pt(-10));
    EXPECT_EQ(fill->height, pt(80));
}

TEST(ContainerDecoration, TransformsRecordOrFold) {
    struct Case {
        const char* name;
        css::TransformFunction function;
        bool recorded;
    };
    css::TransformFunction translate;
    translate.value = css::TransformFunction::Translate{abs_len(5), abs_len(0)};
    css::TransformFunction rotate;
    rotate.value = css::TransformFunction::Rotate{0.5f};
    css::TransformFunction rotate3d;
    rotate3d.value = css::TransformFunction::Rotate3d{};
    for (const Case& test_case : {Case{"translate", translate, true}, Case{"rotate", rotate, true},
                                  Case{"rotate3d", rotate3d, false}}) {
        ContainerFlowable c = container(boxes(block("child", 10)));
        c.record_mut().box_transform.mut().transforms = {test_case.function};
        Canvas canvas = page();
        c.draw(canvas, Pt{}, Pt{}, pt(600), pt(800));
        EXPECT_EQ(has_kind(canvas.commands(), "CssTransformOrigin"), test_case.recorded) << test_case.name;
        // The transform's state is restored when the draw ends.
        EXPECT_FALSE(canvas.folding()) << test_case.name;
        EXPECT_TRUE(canvas.state_stack().empty()) << test_case.name;
    }
}

TEST(ContainerDecoration, ClipPathWrapsTheBox) {
    ContainerFlowable c = container(boxes(block("child", 10)));
    c.record_mut().clip_inset = edges(0, 50, 5, 0);
    const std::vector<canvas::CanvasCommand> commands = drawn_at(c);
    const canvas::DefineIsolatedForm* form = first_isolated_form(commands);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(has_kind(form->commands, "ClipRect"));
    EXPECT_EQ(drawn_labels(form->commands), std::vector<std::string>{"child"});
}

// A border image of one red, ten image pixels per slice.
style::BorderImageStyle red_border_image(const char* url = nullptr) {
    style::BorderImageStyle style;
    if (url != nullptr) {
        style.source = CssImage{CssImage::Image{SharedString(url)}};
    } else {
        CssImage::LinearGradient red;
        red.stops = {{0, canvas::Color{1, 0, 0}, 1}, {1, canvas::Color{1, 0, 0}, 1}};
        style.source = CssImage{red};
    }
    style.slice.fill(style::BorderImageValue::Slice{0, 10});
    return style;
}

TEST(ContainerDecoration, BorderImageTakesThePlaceOfTheBorders) {
    const canvas::Color black{0, 0, 0};
    struct Case {
        const char* name;
        std::optional<style::BorderImageStyle> image;
        bool painted;
    };
    const Case cases[] = {
        {"border image", red_border_image(), true},
        {"no source", std::nullopt, false},
        {"source that does not resolve", red_border_image("missing.png"), false},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = bordered({black, black, black, black}, {1, 1, 1, 1});
        if (test_case.image) c.record_mut().border_image = *test_case.image;
        const std::vector<canvas::CanvasCommand> commands = drawn_at(c);
        // The image's ring over the 4 pt border of the box at (10, 20).
        EXPECT_EQ(has_kind(commands, "FillEvenOdd"), test_case.painted) << test_case.name;
        EXPECT_EQ(has_kind(commands, "Stroke"), !test_case.painted) << test_case.name;
        if (test_case.painted) {
            EXPECT_EQ(commands_of<canvas::MoveTo>(commands).front(), (canvas::MoveTo{pt(10), pt(20)}));
        }
    }
}

TEST(ContainerDecoration, MaskBorderIsAnAlphaLayerOfTheBoxAtTheOrigin) {
    const canvas::Color black{0, 0, 0};
    ContainerFlowable c = bordered({black, black, black, black}, {1, 1, 1, 1});
    c.record_mut().has_mask = true;
    c.record_mut().mask.mut().border = red_border_image();
    const std::vector<canvas::CanvasCommand> commands = drawn_at(c);
    const std::vector<canvas::DrawMaskedForm> masked = commands_of<canvas::DrawMaskedForm>(commands);
    ASSERT_EQ(masked.size(), 1u);
    ASSERT_EQ(masked[0].layers.size(), 1u);
    const canvas::CompiledMaskLayer& layer = masked[0].layers[0];
    // The source's and the border's forms are of one program, each id ending with its own digest.
    const std::string& source = masked[0].resource_id;
    const std::string program = source.substr(0, source.rfind(":source:"));
    EXPECT_EQ(layer.resource_id.rfind(program + ":border:", 0), 0u) << layer.resource_id;
    EXPECT_EQ(layer.mode, canvas::MaskMode::Alpha);
    const canvas::DefineForm* border = nullptr;
    for (const canvas::CanvasCommand& command : commands) {
        if (const auto* form = command.get_if<canvas::DefineForm>(); form && form->resource_id == layer.resource_id) {
            border = form;
        }
    }
    ASSERT_NE(border, nullptr);
    EXPECT_EQ((Rect{Pt{}, Pt{}, border->width, border->height}), (Rect{Pt{}, Pt{}, pt(100), pt(50)}));
    // The ring of the box placed at the origin, its borders 4 pt wide.
    const std::vector<canvas::MoveTo> starts = commands_of<canvas::MoveTo>(border->commands);
    EXPECT_EQ(starts, (std::vector<canvas::MoveTo>{{Pt{}, Pt{}}, {pt(4), pt(4)}}));
    EXPECT_TRUE(has_kind(border->commands, "FillEvenOdd"));

    // A mask border that cannot be painted masks nothing away.
    c.record_mut().mask.mut().border = red_border_image("missing.png");
    const std::vector<canvas::DrawMaskedForm> unmasked = commands_of<canvas::DrawMaskedForm>(drawn_at(c));
    ASSERT_EQ(unmasked.size(), 1u);
    EXPECT_TRUE(unmasked[0].layers.empty());
}

}  // namespace
}  // namespace qm::layout
