#include "canvas/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

using Commands = std::vector<CanvasCommand>;

Canvas letter() { return canvas_new(pts(612), pts(792)); }

TEST(CanvasLifecycle, FinishGivesOnePageUnlessTheLastWasShown) {
    {
        Document document = canvas_finish(letter());
        EXPECT_EQ(document.page_size, (Size{pts(612), pts(792)}));
        ASSERT_EQ(document.pages.size(), 1u);
        EXPECT_TRUE(document.pages[0].commands.empty());
    }
    {
        Canvas canvas = letter();
        canvas_fill(canvas);
        canvas_show_page(canvas);
        EXPECT_EQ(canvas_finish(std::move(canvas)).pages.size(), 1u);
    }
    {
        Canvas canvas = letter();
        canvas_fill(canvas);
        canvas_show_page(canvas);
        canvas_stroke(canvas);
        Document document = canvas_finish(std::move(canvas));
        ASSERT_EQ(document.pages.size(), 2u);
        EXPECT_EQ(document.pages[1].commands, Commands{Stroke{}});
    }
}

TEST(CanvasLifecycle, IntoDocumentDropsTheUnshownPage) {
    Canvas canvas = letter();
    canvas_fill(canvas);
    canvas_show_page(canvas);
    canvas_stroke(canvas);
    canvas_save_state(canvas);
    Document document = canvas_into_document(std::move(canvas));
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(document.pages[0].commands, Commands{Fill{}});
}

TEST(CanvasLifecycle, FinishKeepsCommandsOfALayerLeftOpen) {
    // The current page is empty but a still-open layer holds commands cut from it.
    Canvas canvas = letter();
    canvas_show_page(canvas);
    canvas_push_deferred_layer(canvas);
    const DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_fill(canvas);
    canvas_defer_commands_since(canvas, mark, 1);
    ASSERT_TRUE(canvas.commands().empty());
    Document document = canvas_finish(std::move(canvas));
    ASSERT_EQ(document.pages.size(), 2u);
    EXPECT_EQ(document.pages[1].commands, (Commands{SaveState{}, Fill{}, RestoreState{}}));
}

TEST(CanvasLifecycle, ShowPageResetsTheStateButNotSizesCountersOrStacks) {
    Canvas canvas = letter();
    canvas_save_state(canvas);
    canvas_save_state(canvas);
    canvas_set_font_size(canvas, pts(20));
    canvas_begin_folding(canvas, CanvasMatrix::identity());
    canvas_set_page_size(canvas, pts(100), pts(200));
    canvas_suppress_scroll_markers(canvas, ScrollAxis::Vertical);
    canvas_push_containing_block(canvas, Rect{pts(1), pts(2), pts(3), pts(4)});
    canvas_begin_tag(canvas, "P", {}, {}, {}, {}, {}, false);
    canvas_show_page(canvas);

    // No RestoreState is added for the saves left open.
    const auto& page = canvas.pages()[0].commands;
    for (const auto& command : page) EXPECT_FALSE(command.is<RestoreState>());
    EXPECT_TRUE(canvas.state_stack().empty());
    EXPECT_FALSE(canvas.folding());
    EXPECT_EQ(canvas.font_size(), pts(12));
    EXPECT_EQ(canvas.font_name(), "Helvetica");
    EXPECT_EQ(canvas.line_width(), pts(1));
    EXPECT_EQ(canvas.next_mcid(), 0u);
    EXPECT_EQ(canvas.page_size(), (Size{pts(100), pts(200)}));
    EXPECT_EQ(canvas.document_page_size(), (Size{pts(612), pts(792)}));
    EXPECT_EQ(canvas.suppress_scrollable_top(), 1u);
    EXPECT_EQ(canvas.containing_blocks().size(), 1u);
}

TEST(CanvasLifecycle, ResetPageDiscardsTheDrawingAndPerPageState) {
    Canvas canvas = letter();
    canvas_fill(canvas);
    canvas_save_state(canvas);
    canvas_set_fill_color(canvas, Color{1, 0, 0});
    canvas_push_deferred_layer(canvas);
    canvas_suppress_scroll_markers(canvas, ScrollAxis::Horizontal);
    canvas_push_page_area(canvas, Rect{});
    canvas_push_perspective(canvas, PerspectiveEntry{pts(1), pts(1), pts(100)});
    canvas_begin_tag(canvas, "P", {}, {}, {}, {}, {}, false);
    canvas_reset_page(canvas, pts(300), pts(400));

    EXPECT_EQ(canvas.commands(), (Commands{Meta{"__qm_page_size", "300000,400000"}}));
    EXPECT_TRUE(canvas.pages().empty());
    EXPECT_TRUE(canvas.state_stack().empty());
    EXPECT_TRUE(canvas.deferred_layers().empty());
    EXPECT_EQ(canvas.fill_color(), Color{});
    EXPECT_EQ(canvas.next_mcid(), 0u);
    EXPECT_EQ(canvas.suppress_scrollable_right(), 0u);
    EXPECT_FALSE(canvas_top_page_area(canvas).has_value());
    EXPECT_FALSE(canvas_top_perspective(canvas).has_value());
    EXPECT_EQ(canvas.page_size(), (Size{pts(300), pts(400)}));
}

TEST(CanvasState, TrackedSettersRecordOnlyChanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Canvas canvas = letter();
    canvas_set_fill_color(canvas, Color{0, 0, 0});         // the current colour
    canvas_set_fill_color(canvas, Color{0, 0, 0.5f});      // recorded
    canvas_set_fill_color(canvas, Color{0, 0, 0.5f});      // unchanged
    canvas_set_fill_color(canvas, Color{nan, 0, 0});       // a NaN never equals
    canvas_set_fill_color(canvas, Color{nan, 0, 0});
    canvas_set_line_width(canvas, pts(1));
    canvas_set_line_width(canvas, pts(-2));                // no clamping here
    canvas_set_font_name(canvas, "Helvetica");
    canvas_set_font_name(canvas, "Times-Roman");
    canvas_set_blend_mode(canvas, BlendMode::Normal);
    canvas_set_blend_mode(canvas, BlendMode::Multiply);
    canvas_set_line_cap(canvas, 0);
    canvas_set_line_join(canvas, 0);
    canvas_set_text_rendering_mode(canvas, 0);
    canvas_set_font_size(canvas, pts(12));
    const Commands& commands = canvas.commands();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0], CanvasCommand(SetFillColor{Color{0, 0, 0.5f}}));
    EXPECT_TRUE(commands[1].is<SetFillColor>());
    EXPECT_TRUE(commands[2].is<SetFillColor>());
    EXPECT_EQ(commands[3], CanvasCommand(SetLineWidth{pts(-2)}));
    EXPECT_EQ(commands[4], CanvasCommand(SetFontName{"Times-Roman"}));
    EXPECT_EQ(commands[5], CanvasCommand(SetBlendMode{BlendMode::Multiply}));
}

TEST(CanvasState, LineJoinChangeIsRecorded) {
    Canvas canvas = letter();
    canvas_set_line_join(canvas, 1);
    canvas_set_line_join(canvas, 1);
    EXPECT_EQ(canvas.commands(), Commands{SetLineJoin{1}});
}

TEST(CanvasState, OpacityIsClampedAndAlwaysRecorded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Canvas canvas = letter();
    canvas_set_opacity(canvas, -0.5f, 1.5f);
    canvas_set_opacity(canvas, 0.3f, 0.3f);
    canvas_set_opacity(canvas, 0.3f, 0.3f);
    canvas_set_opacity(canvas, nan, 0.0f);
    const Commands& commands = canvas.commands();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0], CanvasCommand(SetOpacity{0, 1}));
    EXPECT_EQ(commands[1], commands[2]);
    EXPECT_TRUE(std::isnan(commands[3].get<SetOpacity>().fill));
}

TEST(CanvasState, RestoreReRecordsTheTextStateOnly) {
    Canvas canvas = letter();
    canvas_restore_state(canvas);  // empty stack: nothing at all
    EXPECT_TRUE(canvas.commands().empty());

    canvas_save_state(canvas);
    canvas_set_font_name(canvas, "Times-Roman");
    canvas_set_font_size(canvas, pts(20));
    canvas_set_stroke_color(canvas, Color{0, 1, 0});
    canvas_set_line_width(canvas, pts(3));
    canvas_restore_state(canvas);
    EXPECT_EQ(canvas.commands(),
              (Commands{SaveState{}, SetFontName{"Times-Roman"}, SetFontSize{pts(20)},
                        SetStrokeColor{Color{0, 1, 0}}, SetLineWidth{pts(3)}, RestoreState{},
                        SetFontName{"Helvetica"}, SetFontSize{pts(12)}}));
    // The stroke colour was restored silently: setting the inner colour again records it.
    canvas_set_stroke_color(canvas, Color{0, 1, 0});
    EXPECT_EQ(canvas.commands().back(), CanvasCommand(SetStrokeColor{Color{0, 1, 0}}));
    EXPECT_EQ(canvas.line_width(), pts(1));
}

TEST(CanvasState, RestoreOfTextRenderingModeIsRecorded) {
    Canvas canvas = letter();
    canvas_save_state(canvas);
    canvas_set_text_rendering_mode(canvas, 3);
    canvas_restore_state(canvas);
    EXPECT_EQ(canvas.commands(), (Commands{SaveState{}, SetTextRenderingMode{3}, RestoreState{},
                                           SetTextRenderingMode{0}}));
}

TEST(CanvasRecording, PushedCommandsAreNeitherMappedNorTracked) {
    Canvas canvas = letter();
    canvas_begin_folding(canvas, CanvasMatrix::affine(1, 0, 0, 1, 100, 100));
    canvas_push_command(canvas, MoveTo{pts(1), pts(1)});
    canvas_push_command(canvas, SetFillColor{Color{1, 1, 1}});
    EXPECT_EQ(canvas.commands(), (Commands{MoveTo{pts(1), pts(1)}, SetFillColor{Color{1, 1, 1}}}));
    EXPECT_EQ(canvas.fill_color(), Color{});
}

TEST(CanvasRecording, NamedWrappersRecordTheirKinds) {
    Canvas canvas = letter();
    EXPECT_EQ(canvas_last_command(canvas), nullptr);
    canvas_stroke(canvas);
    canvas_set_dash(canvas, {pts(2), pts(1)}, pts(1));
    canvas_set_dash(canvas, {pts(2), pts(1)}, pts(1));  // the dash is not tracked
    canvas_begin_artifact(canvas, std::string("Pagination"));
    canvas_end_marked_content(canvas);
    canvas_begin_artifact(canvas, std::nullopt);
    canvas_clip_path(canvas, true);
    canvas_close_path(canvas);
    canvas_fill_even_odd(canvas);
    EXPECT_EQ(canvas.commands(),
              (Commands{Stroke{}, SetDash{{pts(2), pts(1)}, pts(1)}, SetDash{{pts(2), pts(1)}, pts(1)},
                        BeginArtifact{"Pagination"}, EndMarkedContent{}, BeginArtifact{std::nullopt},
                        ClipPath{true}, ClosePath{}, FillEvenOdd{}}));
    EXPECT_EQ(canvas_command_count(canvas), 9u);
    ASSERT_NE(canvas_last_command(canvas), nullptr);
    EXPECT_TRUE(canvas_last_command(canvas)->is<FillEvenOdd>());
}

TEST(CanvasRecording, LastCommandCompletesABeginTag) {
    Canvas canvas = letter();
    canvas_begin_tag(canvas, "TD", {}, {}, {}, 3u, std::uint16_t{1}, false);
    auto* tag = canvas_last_command(canvas)->get_if<BeginTag>();
    ASSERT_NE(tag, nullptr);
    tag->column_span = 2;
    tag->row_span = 3;
    EXPECT_EQ(canvas.commands()[0].get<BeginTag>().row_span, std::optional<std::uint32_t>(3));
}

TEST(CanvasStacks, PushReadAndPopEachStack) {
    Canvas canvas = letter();
    const Rect a{pts(1), pts(2), pts(3), pts(4)};
    const Rect b{pts(5), pts(6), pts(7), pts(8)};
    canvas_pop_containing_block(canvas);  // empty: nothing happens
    EXPECT_FALSE(canvas_top_containing_block(canvas).has_value());
    {
        ContainingBlockGuard outer(canvas, a);
        {
            ContainingBlockGuard inner(canvas, b);
            EXPECT_EQ(canvas_top_containing_block(canvas), b);
        }
        EXPECT_EQ(canvas_top_containing_block(canvas), a);
        PageAreaGuard area(canvas, b);
        EXPECT_EQ(canvas_top_page_area(canvas), b);
        PerspectiveGuard perspective(canvas, PerspectiveEntry{pts(1), pts(2), pts(300)});
        EXPECT_EQ(canvas_top_perspective(canvas), (PerspectiveEntry{pts(1), pts(2), pts(300)}));
    }
    EXPECT_TRUE(canvas.containing_blocks().empty());
    EXPECT_TRUE(canvas.page_areas().empty());
    EXPECT_TRUE(canvas.perspectives().empty());
    EXPECT_TRUE(canvas.commands().empty());  // the stacks record nothing
}

}  // namespace
}  // namespace qm::canvas
