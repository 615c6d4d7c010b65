#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

using Commands = std::vector<CanvasCommand>;

bool is_structure_tag(const CanvasCommand& command) {
    return command.is<BeginTag>() || command.is<BeginTagActualText>() || command.is<EndTag>();
}

Commands without_structure_tags(const Commands& commands) {
    Commands out;
    for (const CanvasCommand& command : commands)
        if (!is_structure_tag(command)) out.push_back(command);
    return out;
}

void paragraph(Canvas& canvas, const std::string& text) {
    canvas_begin_tag(canvas, "P", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
    canvas_push_command(canvas, Meta{"t", text});
    canvas_end_tag(canvas);
}

// A positioned child filed under z, tagged inside.
void deferred_child(Canvas& canvas, const std::string& text, std::int32_t z) {
    const DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_begin_group_tag(canvas, "Div", {});
    paragraph(canvas, text);
    canvas_end_tag(canvas);
    canvas_defer_commands_since(canvas, mark, z);
}

struct Scene {
    const char* name;
    std::function<void(Canvas&, std::vector<std::size_t>&)> draw;
};

// Each scene notes the command count where painters take marks and form keys.
const Scene kScenes[] = {
    {"plain tags and a page holding only tags",
     [](Canvas& canvas, std::vector<std::size_t>& counts) {
         paragraph(canvas, "a");
         counts.push_back(canvas_command_count(canvas));
         canvas_begin_tag_actual_text(canvas, "Span", "read");
         canvas_end_tag(canvas);
         counts.push_back(canvas_command_count(canvas));
         canvas_show_page(canvas);
         canvas_begin_group_tag(canvas, "Div", {});
         canvas_end_tag(canvas);
         counts.push_back(canvas_command_count(canvas));
     }},
    {"children sorted by z, then marks taken after the sort",
     [](Canvas& canvas, std::vector<std::size_t>& counts) {
         canvas_begin_group_tag(canvas, "Document", {});
         canvas_push_deferred_layer(canvas);
         paragraph(canvas, "in flow");
         deferred_child(canvas, "high", 3);
         counts.push_back(canvas_command_count(canvas));
         deferred_child(canvas, "low", -1);
         counts.push_back(canvas_command_count(canvas));
         canvas_pop_deferred_layer(canvas);
         counts.push_back(canvas_command_count(canvas));
         const std::size_t mark = canvas_command_count(canvas);
         paragraph(canvas, "after");
         counts.push_back(mark);
         canvas_end_tag(canvas);
         counts.push_back(canvas_command_count(canvas));
     }},
    {"a nested layer carried out through a clip that holds a tag",
     [](Canvas& canvas, std::vector<std::size_t>& counts) {
         canvas_push_deferred_layer(canvas);
         deferred_child(canvas, "outer", 1);
         canvas_push_deferred_layer(canvas);
         const std::size_t clip_mark = canvas_command_count(canvas);
         canvas_save_state(canvas);
         canvas_begin_tag_actual_text(canvas, "Span", "clip");
         canvas_clip_rect(canvas, pts(1), pts(2), pts(30), pts(40));
         canvas_clip_deferred_layer(canvas, clip_mark);
         counts.push_back(canvas_command_count(canvas));
         deferred_child(canvas, "inner a", 2);
         paragraph(canvas, "between");
         deferred_child(canvas, "inner b", 0);
         canvas_restore_state(canvas);
         canvas_end_tag(canvas);
         counts.push_back(canvas_command_count(canvas));
         canvas_pop_deferred_layer(canvas);
         counts.push_back(canvas_command_count(canvas));
         canvas_pop_deferred_layer(canvas);
         counts.push_back(canvas_command_count(canvas));
     }},
    {"a raised child keeps what it filed, and a flushed layer is cut again",
     [](Canvas& canvas, std::vector<std::size_t>& counts) {
         canvas_push_deferred_layer(canvas);
         paragraph(canvas, "first");
         const DeferralMark mark = canvas_deferral_mark(canvas);
         canvas_begin_group_tag(canvas, "Div", {});
         deferred_child(canvas, "filed by the child", 5);
         paragraph(canvas, "child");
         canvas_end_tag(canvas);
         canvas_defer_child_since(canvas, mark, 2);
         counts.push_back(canvas_command_count(canvas));
         const DeferralMark outer_mark = canvas_deferral_mark(canvas);
         canvas_push_deferred_layer(canvas);
         deferred_child(canvas, "flushed", 1);
         paragraph(canvas, "beside");
         canvas_flush_deferred_layer(canvas);
         counts.push_back(canvas_command_count(canvas));
         canvas_defer_commands_since(canvas, outer_mark, -4);
         counts.push_back(canvas_command_count(canvas));
         canvas_pop_deferred_layer(canvas);
         counts.push_back(canvas_command_count(canvas));
     }},
    {"a page reset forgets what it left out",
     [](Canvas& canvas, std::vector<std::size_t>& counts) {
         paragraph(canvas, "dropped");
         canvas_reset_page(canvas, pts(100), pts(100));
         counts.push_back(canvas_command_count(canvas));
         paragraph(canvas, "kept");
         counts.push_back(canvas_command_count(canvas));
     }},
};

TEST(StructureTagsLeftOut, CountsAndPagesAreThoseOfTheRecordingWithoutTheTags) {
    for (const Scene& scene : kScenes) {
        Canvas recording = canvas_new(pts(100), pts(100));
        Canvas leaving_out = canvas_new(pts(100), pts(100));
        canvas_leave_out_structure_tags(leaving_out);
        EXPECT_TRUE(recording.records_structure_tags());
        EXPECT_FALSE(leaving_out.records_structure_tags());
        std::vector<std::size_t> recorded_counts, counts;
        scene.draw(recording, recorded_counts);
        scene.draw(leaving_out, counts);
        EXPECT_EQ(counts, recorded_counts) << scene.name;
        const Document recorded = canvas_finish(std::move(recording));
        const Document left_out = canvas_finish(std::move(leaving_out));
        ASSERT_EQ(left_out.pages.size(), recorded.pages.size()) << scene.name;
        bool recorded_tags = false;
        for (std::size_t i = 0; i < recorded.pages.size(); ++i) {
            for (const CanvasCommand& command : recorded.pages[i].commands) recorded_tags |= is_structure_tag(command);
            for (const CanvasCommand& command : left_out.pages[i].commands)
                EXPECT_FALSE(is_structure_tag(command)) << scene.name;
            EXPECT_EQ(left_out.pages[i].commands, without_structure_tags(recorded.pages[i].commands))
                << scene.name << ", page " << i;
        }
        EXPECT_TRUE(recorded_tags) << scene.name;
    }
}

TEST(StructureTagsLeftOut, NestedCanvasesStillRecordThem) {
    Canvas page = canvas_new(pts(100), pts(100));
    canvas_leave_out_structure_tags(page);
    Canvas form = canvas_new(pts(10), pts(10));
    canvas_share_document_order(form, page);
    paragraph(form, "in a form");
    const Document drawn = canvas_finish(std::move(form));
    ASSERT_EQ(drawn.pages.size(), 1u);
    ASSERT_EQ(drawn.pages[0].commands.size(), 3u);
    EXPECT_TRUE(drawn.pages[0].commands[0].is<BeginTag>());
    EXPECT_EQ(drawn.pages[0].commands[0].get<BeginTag>().mcid, std::optional<std::uint32_t>(0));
}

// Kinds in order: A artifact, E its end, P a tag, / a tag's end, t content.
std::string kinds(const Commands& commands) {
    std::string out;
    for (const CanvasCommand& command : commands) {
        if (command.is<BeginArtifact>()) out += 'A';
        else if (command.is<EndMarkedContent>()) out += 'E';
        else if (command.is<BeginTag>()) out += 'P';
        else if (command.is<EndTag>()) out += '/';
        else if (command.is<Meta>()) out += 't';
    }
    return out;
}

TEST(HiddenContent, IsAnArtifactWithoutTagsWhereverItIsPainted) {
    const struct {
        const char* name;
        std::function<void(Canvas&)> draw;
        std::string expected;
    } cases[] = {
        {"in place, nested hiding once",
         [](Canvas& canvas) {
             canvas_begin_hidden_content(canvas);
             paragraph(canvas, "hidden");
             canvas_begin_hidden_content(canvas);
             paragraph(canvas, "deeper");
             canvas_end_hidden_content(canvas);
             paragraph(canvas, "hidden");
             canvas_end_hidden_content(canvas);
             paragraph(canvas, "shown");
         },
         "AtttEPt/"},
        {"a positioned descendant filed to paint after the page",
         [](Canvas& canvas) {
             canvas_push_deferred_layer(canvas);
             canvas_begin_hidden_content(canvas);
             paragraph(canvas, "hidden");
             deferred_child(canvas, "hidden child", 1);
             canvas_end_hidden_content(canvas);
             paragraph(canvas, "shown");
             canvas_pop_deferred_layer(canvas);
         },
         "AtEPt/AtE"},
        {"a hidden box filed as a whole holds its own artifact",
         [](Canvas& canvas) {
             canvas_push_deferred_layer(canvas);
             const DeferralMark mark = canvas_deferral_mark(canvas);
             canvas_begin_hidden_content(canvas);
             paragraph(canvas, "hidden");
             canvas_end_hidden_content(canvas);
             canvas_defer_commands_since(canvas, mark, 1);
             paragraph(canvas, "shown");
             canvas_pop_deferred_layer(canvas);
         },
         "Pt/AtE"},
        {"inline content painted by phase",
         [](Canvas& canvas) {
             canvas_push_deferred_layer(canvas);
             canvas_begin_hidden_content(canvas);
             const std::optional<DeferralMark> mark = canvas_open_inline_content(canvas);
             paragraph(canvas, "hidden line");
             canvas_close_inline_content(canvas, *mark);
             canvas_end_hidden_content(canvas);
             canvas_pop_deferred_layer(canvas);
         },
         "AEAtE"},
    };
    for (const auto& c : cases) {
        Canvas canvas = canvas_new(pts(100), pts(100));
        c.draw(canvas);
        EXPECT_TRUE(canvas.records_structure_tags()) << c.name;
        EXPECT_FALSE(canvas.hides_structure()) << c.name;
        const Document drawn = canvas_finish(std::move(canvas));
        ASSERT_EQ(drawn.pages.size(), 1u) << c.name;
        EXPECT_EQ(kinds(drawn.pages[0].commands), c.expected) << c.name;
        // Hidden tags take no marked-content id: the shown element has the page's first.
        for (const CanvasCommand& command : drawn.pages[0].commands)
            if (command.is<BeginTag>()) EXPECT_EQ(command.get<BeginTag>().mcid, std::optional<std::uint32_t>(0)) << c.name;
    }
}

TEST(HiddenContent, ChangesNothingOnACanvasThatLeavesTagsOut) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_leave_out_structure_tags(canvas);
    canvas_begin_hidden_content(canvas);
    paragraph(canvas, "hidden");
    EXPECT_FALSE(canvas.hides_structure());
    canvas_end_hidden_content(canvas);
    EXPECT_FALSE(canvas.records_structure_tags());
    const Document drawn = canvas_finish(std::move(canvas));
    EXPECT_EQ(kinds(drawn.pages[0].commands), "t");
}

}  // namespace
}  // namespace qm::canvas
