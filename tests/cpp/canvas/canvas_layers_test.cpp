#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

using Commands = std::vector<CanvasCommand>;

CanvasCommand tag(std::string name) { return Meta{"t", std::move(name)}; }

// Draws a child marker and files it under z, the way the container painter does.
void draw_child(Canvas& canvas, const std::string& name, std::int32_t z) {
    const DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag(name));
    canvas_defer_commands_since(canvas, mark, z);
}

// The markers in order; the saves and restores around filed runs are left out.
std::string names(const Commands& commands) {
    std::string out;
    for (const auto& c : commands)
        if (const auto* meta = c.get_if<Meta>()) out += meta->value;
    return out;
}

// Saves the state and clips the innermost layer to a rectangle, the way the container painter does.
void clip(Canvas& canvas, const ClipRect& rect) {
    const std::size_t mark = canvas_command_count(canvas);
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, rect.x, rect.y, rect.width, rect.height);
    canvas_clip_deferred_layer(canvas, mark);
}

// A mark at a command count, with the canvas's current state.
DeferralMark mark_at(const Canvas& canvas, std::size_t commands) {
    return DeferralMark{commands, canvas_deferred_entry_count(canvas), canvas.state()};
}

TEST(DeferredLayers, PopSortsStablyByZ) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    draw_child(canvas, "A", 5);
    draw_child(canvas, "B", -1);
    draw_child(canvas, "C", 5);
    draw_child(canvas, "D", 0);
    EXPECT_TRUE(canvas.commands().empty());
    canvas_pop_deferred_layer(canvas);
    EXPECT_EQ(names(canvas.commands()), "BDAC");
    EXPECT_TRUE(canvas.deferred_layers().empty());
}

TEST(DeferredLayers, NestedPopMergesWhileFlushAppendsAtOnce) {
    struct Case {
        bool flush_inner;
        const char* order;
    };
    const Case cases[] = {{false, "YXZ"}, {true, "YZX"}};
    for (const auto& c : cases) {
        Canvas canvas = canvas_new(pts(100), pts(100));
        canvas_push_deferred_layer(canvas);
        draw_child(canvas, "X", 1);
        canvas_push_deferred_layer(canvas);
        draw_child(canvas, "Y", 0);
        draw_child(canvas, "Z", 2);
        if (c.flush_inner) {
            canvas_flush_deferred_layer(canvas);
            EXPECT_EQ(names(canvas.commands()), "YZ");
        } else {
            canvas_pop_deferred_layer(canvas);
            EXPECT_TRUE(canvas.commands().empty());
        }
        canvas_pop_deferred_layer(canvas);
        EXPECT_EQ(names(canvas.commands()), c.order) << "flush_inner " << c.flush_inner;
    }
}

TEST(DeferredLayers, EntriesLeavingALayerTakeItsClip) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    canvas_push_deferred_layer(canvas);
    const std::size_t mark = canvas_command_count(canvas);
    canvas_save_state(canvas);
    canvas_clip_rect(canvas, pts(1), pts(2), pts(3), pts(4));
    canvas_clip_deferred_layer(canvas, mark);
    draw_child(canvas, "A", 2);
    draw_child(canvas, "B", 0);
    canvas_restore_state(canvas);
    canvas_pop_deferred_layer(canvas);
    // Nothing recorded since the mark adds nothing to the outer layer's clip.
    canvas_clip_deferred_layer(canvas, canvas_command_count(canvas));
    canvas_pop_deferred_layer(canvas);
    const Commands& out = canvas.commands();
    const auto clipped = [](const std::string& name) {
        return Commands{SaveState{}, ClipRect{pts(1), pts(2), pts(3), pts(4)}, SaveState{}, tag(name), RestoreState{},
                        RestoreState{}};
    };
    Commands expected{SaveState{}, ClipRect{pts(1), pts(2), pts(3), pts(4)}, RestoreState{}};
    for (const char* name : {"B", "A"}) {
        const Commands entry = clipped(name);
        expected.insert(expected.end(), entry.begin(), entry.end());
    }
    EXPECT_EQ(out, expected);
}

// An absolutely positioned box passes the clip of a layer between it and its containing block's
// layer, and takes that one's and those further out; a box filed beside it takes every clip.
TEST(DeferredLayers, AnAbsoluteEntryTakesClipsFromItsContainingBlockOut) {
    const ClipRect outer{pts(1), pts(2), pts(30), pts(40)};
    const ClipRect inner{pts(5), pts(6), pts(7), pts(8)};
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    canvas_push_deferred_layer(canvas, true);
    clip(canvas, outer);
    canvas_push_deferred_layer(canvas);
    clip(canvas, inner);
    DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag("A"));
    canvas_defer_commands_since(canvas, mark, 0, PaintPhase::Positioned, ClipScope::FromContainingBlock);
    mark = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag("B"));
    canvas_defer_commands_since(canvas, mark, 0, PaintPhase::Positioned);
    canvas_restore_state(canvas);
    canvas_pop_deferred_layer(canvas);
    canvas_restore_state(canvas);
    canvas_pop_deferred_layer(canvas);
    canvas_pop_deferred_layer(canvas);
    const Commands expected{
        SaveState{}, outer, SaveState{}, inner, RestoreState{}, RestoreState{},
        SaveState{}, outer, SaveState{}, tag("A"), RestoreState{}, RestoreState{},
        SaveState{}, outer, SaveState{}, inner, SaveState{}, tag("B"), RestoreState{}, RestoreState{}, RestoreState{},
    };
    EXPECT_EQ(canvas.commands(), expected);
}

// A box lifted out of the clips between it and its containing block goes back in where the
// outermost of them begins: under what follows, outside the clips. Structure tags left out
// leave the same commands.
void draw_lifted_box(Canvas& canvas) {
    const ClipRect outer{pts(1), pts(2), pts(30), pts(40)};
    const ClipRect inner{pts(5), pts(6), pts(7), pts(8)};
    canvas_push_deferred_layer(canvas, true);
    canvas_begin_group_tag(canvas, "Div", {});
    canvas_push_command(canvas, tag("bg"));
    canvas_push_deferred_layer(canvas);
    clip(canvas, outer);
    canvas_push_deferred_layer(canvas);
    clip(canvas, inner);
    canvas_push_command(canvas, tag("a"));
    EXPECT_TRUE(canvas_clip_escaped_by_positioned_box(canvas));
    const DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_begin_group_tag(canvas, "Span", {});
    canvas_push_command(canvas, tag("L"));
    canvas_end_tag(canvas);
    canvas_lift_since(canvas, mark);
    canvas_push_command(canvas, tag("b"));
    canvas_restore_state(canvas);
    canvas_pop_deferred_layer(canvas);
    canvas_restore_state(canvas);
    canvas_pop_deferred_layer(canvas);
    EXPECT_FALSE(canvas_clip_escaped_by_positioned_box(canvas));
    canvas_end_tag(canvas);
    canvas_pop_deferred_layer(canvas);
}

Commands without_tags(const Commands& commands) {
    Commands out;
    for (const CanvasCommand& command : commands)
        if (!command.get_if<BeginTag>() && !command.get_if<EndTag>()) out.push_back(command);
    return out;
}

TEST(DeferredLayers, ABoxLiftedOutOfClipsGoesBackInWhereTheOutermostBegins) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    draw_lifted_box(canvas);
    const Commands expected{
        tag("bg"), SaveState{}, tag("L"), RestoreState{}, SaveState{}, ClipRect{pts(1), pts(2), pts(30), pts(40)},
        SaveState{}, ClipRect{pts(5), pts(6), pts(7), pts(8)}, tag("a"), tag("b"), RestoreState{}, RestoreState{},
    };
    EXPECT_EQ(without_tags(canvas.commands()), expected);
    Canvas untagged = canvas_new(pts(100), pts(100));
    canvas_leave_out_structure_tags(untagged);
    draw_lifted_box(untagged);
    EXPECT_EQ(untagged.commands(), expected);
    EXPECT_EQ(untagged.left_out_tag_count(), canvas.commands().size() - expected.size());
}

// Cut with what it was drawn in (a float filed whole), a lifted box goes along in place.
TEST(DeferredLayers, ABoxLiftedInsideFiledCommandsGoesAlongWithThem) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas, true);
    canvas_push_deferred_layer(canvas);
    clip(canvas, ClipRect{pts(1), pts(2), pts(3), pts(4)});
    const DeferralMark filed = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag("f"));
    const DeferralMark lifted = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag("L"));
    canvas_lift_since(canvas, lifted);
    canvas_push_command(canvas, tag("g"));
    canvas_defer_commands_since(canvas, filed, 0, PaintPhase::Floats);
    canvas_restore_state(canvas);
    canvas_pop_deferred_layer(canvas);
    canvas_pop_deferred_layer(canvas);
    EXPECT_EQ(names(canvas.commands()), "fLg");
}

TEST(DeferredLayers, ARaisedChildTakesWhatItFiledUnderItsKey) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    draw_child(canvas, "A", 1);
    // The child records a form in place and files its drawing under key 0, as a filter group does.
    const DeferralMark mark = canvas_deferral_mark(canvas);
    EXPECT_EQ(mark.entries, 1u);
    canvas_push_command(canvas, tag("define"));
    draw_child(canvas, "draw", 0);
    canvas_defer_child_since(canvas, mark, 2);
    draw_child(canvas, "B", 2);
    // Without anything filed, it files its commands alone.
    const DeferralMark plain_mark = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag("C"));
    canvas_defer_child_since(canvas, plain_mark, 3);
    ASSERT_EQ(canvas.deferred_layers().back().entries.size(), 4u);
    canvas_pop_deferred_layer(canvas);
    EXPECT_EQ(names(canvas.commands()), "AdefinedrawBC");
    EXPECT_EQ(canvas_deferred_entry_count(canvas), 0u);
}

TEST(DeferredLayers, DeferWithNothingNewOrNoLayerLeavesCommandsInPlace) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_command(canvas, tag("A"));
    canvas_defer_commands_since(canvas, mark_at(canvas, 0), 3);  // no open layer
    EXPECT_EQ(names(canvas.commands()), "A");
    canvas_push_deferred_layer(canvas);
    canvas_defer_commands_since(canvas, mark_at(canvas, 1), 3);  // mark equals the count
    canvas_defer_commands_since(canvas, mark_at(canvas, 7), 3);  // mark beyond the count
    EXPECT_TRUE(canvas.deferred_layers().back().entries.empty());
    canvas_pop_deferred_layer(canvas);
    canvas_pop_deferred_layer(canvas);  // nothing open: nothing happens
    canvas_flush_deferred_layer(canvas);
    EXPECT_EQ(names(canvas.commands()), "A");
}

TEST(DeferredLayers, DeferCutsOnlyFromTheMarkAndKeepsOrder) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    canvas_push_command(canvas, tag("a"));
    canvas_push_command(canvas, tag("b"));
    canvas_push_command(canvas, tag("c"));
    canvas_defer_commands_since(canvas, mark_at(canvas, 1), 0);
    EXPECT_EQ(names(canvas.commands()), "a");
    EXPECT_EQ(names(canvas.deferred_layers()[0].entries[0].commands), "bc");
}

TEST(DeferredLayers, InsertionAndMergePathsAreBothStable) {
    for (const int count : {20, 21, 60}) {
        Canvas canvas = canvas_new(pts(100), pts(100));
        canvas_push_deferred_layer(canvas);
        std::string expected_desc;
        // Descending keys, each key twice: the pair must keep its filing order.
        for (int i = count / 2; i > 0; --i) {
            draw_child(canvas, std::to_string(i) + "a,", i);
            draw_child(canvas, std::to_string(i) + "b,", i);
        }
        if (count % 2) draw_child(canvas, "0a,", 0);
        canvas_pop_deferred_layer(canvas);
        std::string expected = count % 2 ? "0a," : "";
        for (int i = 1; i <= count / 2; ++i)
            expected += std::to_string(i) + "a," + std::to_string(i) + "b,";
        EXPECT_EQ(names(canvas.commands()), expected) << count << " entries";
    }
}

TEST(DeferredLayers, ShowPageFlushesInnerThenOuter) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_command(canvas, tag("p"));
    canvas_push_deferred_layer(canvas);
    draw_child(canvas, "O", 0);
    canvas_push_deferred_layer(canvas);
    draw_child(canvas, "I", 9);
    canvas_show_page(canvas);
    EXPECT_EQ(names(canvas.pages()[0].commands), "pIO");
    EXPECT_TRUE(canvas.deferred_layers().empty());
}

// Files a marker under (z, phase).
void file(Canvas& canvas, const std::string& name, std::int32_t z, PaintPhase phase) {
    const DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag(name));
    canvas_defer_commands_since(canvas, mark, z, phase);
}

TEST(DeferredLayers, ZeroEntriesPaintByPhaseAfterWhatStaysOnThePage) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    file(canvas, "text,", 0, PaintPhase::Inline);
    file(canvas, "raised,", 1, PaintPhase::Positioned);
    file(canvas, "positioned,", 0, PaintPhase::Positioned);
    canvas_push_command(canvas, tag("background,"));
    file(canvas, "float,", 0, PaintPhase::Floats);
    file(canvas, "lowered,", -1, PaintPhase::Positioned);
    file(canvas, "more text,", 0, PaintPhase::Inline);
    canvas_pop_deferred_layer(canvas);
    EXPECT_EQ(names(canvas.commands()), "background,lowered,float,text,more text,positioned,raised,");
}

TEST(DeferredLayers, ABoxPaintedWholeTakesAlongWhatPaintsNoLaterThanItself) {
    struct Case {
        PaintPhase phase;
        const char* order;
    };
    const Case cases[] = {
        {PaintPhase::Floats, "box,inner float,text,inner text,inner positioned,inner raised,"},
        {PaintPhase::Positioned, "text,box,inner float,inner text,inner positioned,inner raised,"},
    };
    for (const Case& c : cases) {
        Canvas canvas = canvas_new(pts(100), pts(100));
        canvas_push_deferred_layer(canvas);
        file(canvas, "text,", 0, PaintPhase::Inline);
        const DeferralMark mark = canvas_deferral_mark(canvas);
        canvas_push_command(canvas, tag("box,"));
        file(canvas, "inner text,", 0, PaintPhase::Inline);
        file(canvas, "inner raised,", 2, PaintPhase::Positioned);
        file(canvas, "inner positioned,", 0, PaintPhase::Positioned);
        file(canvas, "inner float,", 0, PaintPhase::Floats);
        canvas_defer_whole_since(canvas, mark, c.phase);
        canvas_pop_deferred_layer(canvas);
        EXPECT_EQ(names(canvas.commands()), c.order) << static_cast<int>(c.phase);
    }
}

TEST(DeferredLayers, GatheredEntriesComeBackInPlaceInPhaseOrder) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    file(canvas, "before,", 0, PaintPhase::Inline);
    const std::size_t entry_mark = canvas_deferred_entry_count(canvas);
    canvas_push_command(canvas, tag("inline block,"));
    file(canvas, "its text,", 0, PaintPhase::Inline);
    file(canvas, "its positioned,", 0, PaintPhase::Positioned);
    file(canvas, "its float,", 0, PaintPhase::Floats);
    canvas_gather_entries_since(canvas, entry_mark, PaintPhase::Floats, PaintPhase::Inline);
    EXPECT_EQ(names(canvas.commands()), "inline block,its float,its text,");
    EXPECT_EQ(canvas_deferred_entry_count(canvas), 2u);
    // One phase alone: the lines of a float met in a line go back among the others.
    file(canvas, "float text,", 0, PaintPhase::Inline);
    file(canvas, "float,", 0, PaintPhase::Floats);
    canvas_gather_entries_since(canvas, 2, PaintPhase::Inline, PaintPhase::Inline);
    EXPECT_EQ(names(canvas.commands()), "inline block,its float,its text,float text,");
    EXPECT_EQ(canvas_deferred_entry_count(canvas), 3u);
}

TEST(DeferredLayers, InlineContentInsideOpenContentIsFiledWithIt) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    {
        // Without a layer nothing is filed.
        const InlineContentGuard line(canvas);
        canvas_push_command(canvas, tag("unlayered,"));
    }
    canvas_push_deferred_layer(canvas);
    {
        const InlineContentGuard line(canvas);
        canvas_push_command(canvas, tag("a,"));
        {
            const InlineContentGuard nested(canvas);
            canvas_push_command(canvas, tag("b,"));
        }
        canvas_push_command(canvas, tag("c,"));
    }
    canvas_push_command(canvas, tag("background,"));
    ASSERT_EQ(canvas_deferred_entry_count(canvas), 1u);
    EXPECT_EQ(canvas.deferred_layers().back().entries[0].phase, PaintPhase::Inline);
    canvas_pop_deferred_layer(canvas);
    EXPECT_EQ(names(canvas.commands()), "unlayered,background,a,b,c,");
}

TEST(DeferredLayers, ACanvasInDocumentOrderFilesOnlyByZ) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_paint_in_document_order(canvas);
    canvas_push_deferred_layer(canvas);
    {
        const InlineContentGuard line(canvas);
        canvas_push_command(canvas, tag("line,"));
    }
    const DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_push_command(canvas, tag("float,"));
    canvas_defer_whole_since(canvas, mark, PaintPhase::Floats);
    canvas_push_command(canvas, tag("background,"));
    file(canvas, "raised,", 1, PaintPhase::Positioned);
    EXPECT_EQ(canvas_deferred_entry_count(canvas), 1u);
    canvas_pop_deferred_layer(canvas);
    EXPECT_EQ(names(canvas.commands()), "line,float,background,raised,");
}

TEST(DeferredLayers, FiledCommandsSetTheirOwnStateAndThePageKeepsItsOwn) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    canvas_set_fill_color(canvas, Color{1, 0, 0});
    const DeferralMark mark = canvas_deferral_mark(canvas);
    // Recorded though the tracked colour is red already: the run may be painted after a green fill.
    canvas_set_fill_color(canvas, Color{1, 0, 0});
    canvas_set_font_size(canvas, pts(12));
    canvas_set_fill_color(canvas, Color{0, 0, 1});
    canvas_defer_commands_since(canvas, mark, 0, PaintPhase::Inline);
    EXPECT_EQ(canvas.deferred_layers().back().entries[0].commands,
              (Commands{SaveState{}, SetFillColor{Color{1, 0, 0}}, SetFontSize{pts(12)}, SetFillColor{Color{0, 0, 1}},
                        RestoreState{}}));
    // The page goes on red, as nothing it kept changed the colour.
    EXPECT_EQ(canvas.fill_color(), (Color{1, 0, 0}));
    EXPECT_EQ(canvas.state().unknown_fields, 0u);
    canvas_set_fill_color(canvas, Color{1, 0, 0});
    EXPECT_EQ(canvas.commands(), (Commands{SetFillColor{Color{1, 0, 0}}}));
}

// Lines drawn back to back, with what may come between them.
TEST(DeferredLayers, InlineContentDrawnBackToBackGoesOnInOneEntry) {
    enum class Between { Nothing, Background, PositionedBox };
    struct Case {
        Between between;
        std::size_t entries;
        const char* order;
    };
    const Case cases[] = {
        {Between::Nothing, 1, "a,b,c,"},
        {Between::Background, 1, "background,a,b,c,"},
        // The box's lines paint with it, after the lines around it.
        {Between::PositionedBox, 3, "a,c,box,b,"},
    };
    for (const Case& c : cases) {
        Canvas canvas = canvas_new(pts(100), pts(100));
        canvas_push_deferred_layer(canvas);
        const auto line = [&canvas](const char* name) {
            const InlineContentGuard guard(canvas);
            canvas_set_fill_color(canvas, Color{0, 0, 1});
            canvas_push_command(canvas, tag(name));
        };
        line("a,");
        if (c.between == Between::Background) canvas_push_command(canvas, tag("background,"));
        if (c.between == Between::PositionedBox) {
            const DeferralMark mark = canvas_deferral_mark(canvas);
            canvas_push_command(canvas, tag("box,"));
            line("b,");
            canvas_defer_whole_since(canvas, mark, PaintPhase::Positioned);
        } else {
            line("b,");
        }
        line("c,");
        EXPECT_EQ(canvas_deferred_entry_count(canvas), c.entries) << c.order;
        if (c.between == Between::Nothing) {
            // Saved once around, the colour set once.
            EXPECT_EQ(canvas.deferred_layers().back().entries[0].commands,
                      (Commands{SaveState{}, SetFillColor{Color{0, 0, 1}}, tag("a,"), tag("b,"), tag("c,"),
                                RestoreState{}}));
        }
        // The page goes on in its own state.
        EXPECT_EQ(canvas.fill_color(), Color{});
        canvas_pop_deferred_layer(canvas);
        EXPECT_EQ(names(canvas.commands()), c.order);
    }
}

// Boxes one after another, each with its own layer, the second clipped or not.
TEST(DeferredLayers, InlineContentOfBoxesOneAfterAnotherGoesOnInOneEntryUnlessClipped) {
    for (const bool clipped : {false, true}) {
        Canvas canvas = canvas_new(pts(100), pts(100));
        canvas_push_deferred_layer(canvas);
        for (const char* name : {"a,", "b,"}) {
            canvas_push_deferred_layer(canvas);
            if (clipped && name[0] == 'b') {
                const std::size_t mark = canvas_command_count(canvas);
                canvas_clip_rect(canvas, Pt{}, Pt{}, pts(10), pts(10));
                canvas_clip_deferred_layer(canvas, mark);
            }
            {
                const InlineContentGuard line(canvas);
                canvas_push_command(canvas, tag(name));
            }
            canvas_pop_deferred_layer(canvas);
        }
        EXPECT_EQ(canvas_deferred_entry_count(canvas), clipped ? 2u : 1u);
        canvas_pop_deferred_layer(canvas);
        EXPECT_EQ(names(canvas.commands()), "a,b,") << clipped;
    }
}

TEST(DeferredLayers, InlineContentFiledWhileJoinedContentIsDrawnPaintsBeforeItInItsOwnState) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    const Color blue{0, 0, 1};
    const Color white{1, 1, 1};
    {
        const InlineContentGuard line(canvas);
        canvas_set_fill_color(canvas, blue);
        canvas_push_command(canvas, tag("a,"));
    }
    {
        const InlineContentGuard line(canvas);
        // A box in the line with lines of its own, filed in its layer.
        canvas_push_deferred_layer(canvas);
        {
            const InlineContentGuard inner(canvas);
            canvas_set_fill_color(canvas, white);
            canvas_push_command(canvas, tag("w,"));
        }
        canvas_pop_deferred_layer(canvas);
        canvas_set_fill_color(canvas, blue);
        canvas_push_command(canvas, tag("b,"));
    }
    ASSERT_EQ(canvas_deferred_entry_count(canvas), 1u);
    EXPECT_EQ(canvas.deferred_layers().back().entries[0].commands,
              (Commands{SaveState{}, SetFillColor{blue}, tag("a,"), SaveState{}, SetFillColor{white}, tag("w,"),
                        RestoreState{}, tag("b,"), RestoreState{}}));
}

TEST(DeferredLayers, JoinedContentThatDrawsNothingLeavesThePageInItsOwnState) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_push_deferred_layer(canvas);
    const Color blue{0, 0, 1};
    {
        const InlineContentGuard line(canvas);
        canvas_set_fill_color(canvas, blue);
        canvas_push_command(canvas, tag("a,"));
    }
    { const InlineContentGuard empty_line(canvas); }
    // A background after it is blue only if it says so.
    canvas_set_fill_color(canvas, blue);
    EXPECT_EQ(canvas.commands(), (Commands{SetFillColor{blue}}));
}

TEST(PageMarkers, ValuesAreMilliPointsInDecimal) {
    struct Case {
        void (*draw)(Canvas&);
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {[](Canvas& c) { canvas_set_page_size(c, pts(612), pts(792)); }, "__qm_page_size",
         "612000,792000"},
        {[](Canvas& c) { canvas_set_page_size(c, pt_from_f32(595.2756f), pts(-1)); },
         "__qm_page_size", "595276,-1000"},
        {[](Canvas& c) {
             canvas_set_page_presentation(c, PagePresentation{pts(9), PageOrientation::Upright, true, false});
         },
         "__qm_page_presentation", "9000,1,0,0"},
        {[](Canvas& c) {
             canvas_set_page_presentation(c, PagePresentation{pts(-5), PageOrientation::RotateRight, true, true});
         },
         "__qm_page_presentation", "0,1,1,2"},
        {[](Canvas& c) { canvas_mark_bbox(c, pts(10), mpt(-2500), pts(100), Pt{}); }, "__qm_bbox",
         "10000,-2500,100000,0"},
        {[](Canvas& c) { canvas_mark_scrollable_top(c, pts(150)); }, "__qm_html_scrollable_top",
         "150000"},
        {[](Canvas& c) { canvas_mark_scrollable_right(c, mpt(-1)); }, "__qm_html_scrollable_right",
         "-1"},
        {[](Canvas& c) { canvas_mark_scrollable_bottom(c, Pt::from_raw(268435456)); },
         "__qm_html_scrollable_bottom", "63"},
        {[](Canvas& c) { canvas_mark_scrollable_bottom(c, Pt::from_raw(-268435456)); },
         "__qm_html_scrollable_bottom", "-63"},
    };
    for (const auto& c : cases) {
        Canvas canvas = canvas_new(pts(100), pts(100));
        c.draw(canvas);
        EXPECT_EQ(canvas.commands(), (Commands{Meta{c.key, c.value}}));
    }
}

TEST(PageMarkers, PageSizeChangesThePageButNotTheDocument) {
    Canvas canvas = canvas_new(pts(612), pts(792));
    canvas_set_page_size(canvas, pts(100), pts(200));
    EXPECT_EQ(canvas.page_size(), (Size{pts(100), pts(200)}));
    EXPECT_EQ(canvas_finish(std::move(canvas)).page_size, (Size{pts(612), pts(792)}));
}

TEST(PageMarkers, SuppressionCountersGateScrollMarkers) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    {
        ScrollMarkerSuppressionGuard vertical(canvas, ScrollAxis::Vertical);
        canvas_mark_scrollable_top(canvas, pts(1));
        canvas_mark_scrollable_bottom(canvas, pts(1));
        canvas_mark_scrollable_right(canvas, pts(1));  // horizontal is not raised
        EXPECT_EQ(canvas.commands(), (Commands{Meta{"__qm_html_scrollable_right", "1000"}}));
        canvas_suppress_scroll_markers(canvas, ScrollAxis::Horizontal);
        canvas_show_page(canvas);  // does not clear the counters
        canvas_mark_scrollable_right(canvas, pts(1));
        EXPECT_TRUE(canvas.commands().empty());
    }
    EXPECT_EQ(canvas.suppress_scrollable_top(), 0u);
    EXPECT_EQ(canvas.suppress_scrollable_bottom(), 0u);
    EXPECT_EQ(canvas.suppress_scrollable_right(), 1u);
    canvas_release_scroll_markers(canvas, ScrollAxis::Horizontal);
    canvas_release_scroll_markers(canvas, ScrollAxis::Horizontal);  // stays at 0
    EXPECT_EQ(canvas.suppress_scrollable_right(), 0u);
    canvas_mark_scrollable_top(canvas, pts(2));
    EXPECT_EQ(canvas.commands(), (Commands{Meta{"__qm_html_scrollable_top", "2000"}}));

    canvas_suppress_scroll_markers(canvas, ScrollAxis::Vertical);
    canvas_reset_page(canvas, pts(100), pts(100));  // clears them
    canvas_mark_scrollable_top(canvas, pts(3));
    EXPECT_EQ(canvas.commands().back(), CanvasCommand(Meta{"__qm_html_scrollable_top", "3000"}));
}

}  // namespace
}  // namespace qm::canvas
