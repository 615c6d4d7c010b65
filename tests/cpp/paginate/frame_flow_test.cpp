#include "paginate/frame_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using test::BlockSpec;
using test::meta_values;
using test::mpt;
using test::pts;

BlockSpec spec(std::string label, Pt height, Pt line = Pt{}) {
    BlockSpec result;
    result.label = std::move(label);
    result.height = height;
    result.line = line;
    return result;
}

FrameCursor cursor_at(Pt used) {
    FrameCursor cursor = FrameCursor::for_frame(canvas::Rect{pts(10), pts(20), pts(500), pts(770)});
    cursor.cursor_y = used;
    return cursor;
}

TEST(FrameFlow, Decisions) {
    struct Case {
        const char* name;
        Pt used;
        BlockSpec block;
        PlacementResult result;
        std::string_view reason;
        Pt cursor_after;
    };
    BlockSpec exact = spec("exact", pts(470));
    BlockSpec one_more = spec("one more", mpt(470001), pts(10));
    BlockSpec image = spec("image", pts(500));
    image.replaced = true;
    BlockSpec avoid = spec("avoid", pts(500), pts(10));
    avoid.hints.break_inside = layout::BreakInsideValue::Avoid;
    BlockSpec avoid_column = spec("avoid-column", pts(500), pts(10));
    avoid_column.hints.break_inside = layout::BreakInsideValue::AvoidColumn;
    BlockSpec avoid_too_tall = spec("avoid too tall", pts(900), pts(10));
    avoid_too_tall.hints.break_inside = layout::BreakInsideValue::AvoidPage;
    const Case cases[] = {
        {"exactly the remaining height fits", pts(300), exact, PlacementResult::Placed,
         kReasonFitsInRemainingHeight, pts(770)},
        {"one milli-point more is split", pts(300), one_more, PlacementResult::Split,
         kReasonSplitToFit, pts(770)},
        {"a full frame asks nothing", pts(770), exact, PlacementResult::Overflow,
         kReasonNoRemainingHeight, pts(770)},
        {"replaced content moves whole", pts(300), image, PlacementResult::Overflow,
         kReasonMonolithicReplacedMove, pts(300)},
        {"avoid moves whole", pts(300), avoid, PlacementResult::Overflow, kReasonAvoidPageMove,
         pts(300)},
        {"avoid-column does not hold together", pts(300), avoid_column, PlacementResult::Split,
         kReasonSplitToFit, pts(770)},
        {"avoid taller than the frame is split", pts(300), avoid_too_tall,
         PlacementResult::Split, kReasonSplitToFit, pts(770)},
        {"unsplittable in a used frame overflows", pts(300), spec("solid", pts(500)),
         PlacementResult::Overflow, kReasonUnsplittableOverflow, pts(300)},
        {"unsplittable in an empty frame is forced", Pt{}, spec("solid", pts(900)),
         PlacementResult::Placed, kReasonForcedFullFrame, pts(770)},
        {"a split with a first part of 0 is refused", pts(765), spec("lines", pts(100), pts(10)),
         PlacementResult::Overflow, kReasonUnsplittableOverflow, pts(765)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = canvas::canvas_new(pts(600), pts(800));
        FrameCursor cursor = cursor_at(c.used);
        PlacementOutcome outcome = place_in_frame(cursor, test::block(c.block), canvas);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.record.result, c.result);
        EXPECT_EQ(outcome.record.reason, c.reason);
        EXPECT_EQ(cursor.cursor_y, c.cursor_after);
        EXPECT_EQ(outcome.flowable != nullptr, c.result != PlacementResult::Placed);
        if (c.result == PlacementResult::Overflow) {
            EXPECT_EQ(canvas::canvas_command_count(canvas), 0u);
            EXPECT_FALSE(outcome.record.placed);
        }
    }
}

TEST(FrameFlow, RecordOfAFullFrame) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    FrameCursor cursor = cursor_at(pts(700));
    cursor.footnote_height = pts(80);
    const PlacementOutcome outcome =
        place_in_frame(cursor, test::block(spec("a", pts(10))), canvas);
    EXPECT_EQ(outcome.record.reason, kReasonNoRemainingHeight);
    EXPECT_EQ(outcome.record.avail_h, Pt{});
    EXPECT_EQ(outcome.record.wrapped_w, Pt{});
    EXPECT_EQ(outcome.record.wrapped_h, Pt{});
}

TEST(FrameFlow, ForcedPlacementTakesTheRestOfTheFrame) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    FrameCursor cursor = cursor_at(Pt{});
    BlockSpec tall = spec("tall", pts(900));
    tall.notes.push_back({pts(20), std::nullopt});
    const PlacementOutcome outcome = place_in_frame(cursor, test::block(tall), canvas);
    EXPECT_EQ(outcome.record.placed, (canvas::Rect{pts(10), pts(20), pts(500), pts(770)}));
    EXPECT_EQ(cursor.footnote_height, Pt{});
    ASSERT_EQ(cursor.deferred_footnotes.size(), 1u);
}

TEST(FrameFlow, MarkersAroundAPlacement) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    FrameCursor cursor = cursor_at(pts(100));
    (void)place_in_frame(cursor, test::block(spec("a", mpt(12500))), canvas);
    EXPECT_EQ(meta_values(canvas.commands(), kMetaHtmlPageArea),
              (std::vector<std::string>{"10000,20000,500000,770000"}));
    EXPECT_EQ(meta_values(canvas.commands(), canvas::kMetaBbox),
              (std::vector<std::string>{"10000,120000,500000,12500"}));
    EXPECT_TRUE(canvas.page_areas().empty());
}

TEST(FrameFlow, FootnotesReserveRoomAndReadInCallOrder) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    FrameCursor cursor = cursor_at(Pt{});
    BlockSpec first = spec("a", pts(740));
    first.notes.push_back({pts(30), std::nullopt});
    // 740 pt plus a 30 pt footnote area fill the 770 pt frame exactly.
    PlacementOutcome outcome = place_in_frame(cursor, test::block(first), canvas);
    EXPECT_EQ(outcome.record.reason, kReasonFitsInRemainingHeight);
    EXPECT_EQ(cursor.footnote_height, pts(30));
    draw_frame_footnotes(cursor, canvas);
    EXPECT_TRUE(cursor.footnote_groups.empty());
    // The footnote area is clipped to the 30 pt above the frame's bottom edge (20 + 770).
    bool clipped = false;
    for (const auto& command : canvas.commands()) {
        if (const auto* clip = command.get_if<canvas::ClipRect>()) {
            EXPECT_EQ(*clip, (canvas::ClipRect{pts(10), pts(760), pts(500), pts(30)}));
            clipped = true;
        }
    }
    EXPECT_TRUE(clipped);

    // One more milli-point of content does not fit beside the footnote. It fits the whole
    // 770 pt, where it has no cut, so it is cut above its footnote: the footnote stays with it.
    Canvas second_canvas = canvas::canvas_new(pts(600), pts(800));
    FrameCursor second = cursor_at(Pt{});
    BlockSpec taller = spec("b", mpt(740001), pts(10));
    taller.notes.push_back({pts(30), std::nullopt});
    outcome = place_in_frame(second, test::block(taller), second_canvas);
    EXPECT_EQ(outcome.record.reason, kReasonSplitToFit);
    EXPECT_EQ(second.cursor_y, pts(740));
    EXPECT_EQ(second.footnote_height, pts(30));
    EXPECT_TRUE(second.deferred_footnotes.empty());

    // A second flowable's area lies below the first one's, so that the notes read in call
    // order; both are drawn once the frame is done.
    Canvas stacked = canvas::canvas_new(pts(600), pts(800));
    FrameCursor both = cursor_at(Pt{});
    BlockSpec one = spec("one", pts(100));
    one.notes.push_back({pts(30), std::nullopt});
    BlockSpec two = spec("two", pts(100));
    two.notes.push_back({pts(40), std::nullopt});
    (void)place_in_frame(both, test::block(one), stacked);
    (void)place_in_frame(both, test::block(two), stacked);
    draw_frame_footnotes(both, stacked);
    std::vector<canvas::ClipRect> clips;
    for (const auto& command : stacked.commands()) {
        if (const auto* clip = command.get_if<canvas::ClipRect>()) clips.push_back(*clip);
    }
    EXPECT_EQ(clips, (std::vector<canvas::ClipRect>{
                         canvas::ClipRect{pts(10), pts(720), pts(500), pts(30)},
                         canvas::ClipRect{pts(10), pts(750), pts(500), pts(40)}}));
    EXPECT_EQ(both.footnote_height, pts(70));
}

TEST(FrameFlow, HeightLimitDefersFootnotes) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    FrameCursor cursor = cursor_at(Pt{});
    BlockSpec notes = spec("a", pts(100));
    notes.notes.push_back({pts(30), pts(50)});
    notes.notes.push_back({pts(30), pts(50)});
    BlockSpec::Note kept{pts(30), pts(50)};
    kept.policy = layout::FootnotePolicy::Line;
    notes.notes.push_back(kept);
    (void)place_in_frame(cursor, test::block(notes), canvas);
    draw_frame_footnotes(cursor, canvas);
    // The second note passes the limit; it and every note after it wait, limits cleared.
    EXPECT_EQ(cursor.footnote_height, pts(30));
    ASSERT_EQ(cursor.deferred_footnotes.size(), 2u);
    for (const auto& entry : cursor.deferred_footnotes) EXPECT_FALSE(entry.area_max_height);
    EXPECT_EQ(meta_values(canvas.commands(), test::kBlockMeta),
              (std::vector<std::string>{"a", "a#0"}));
}

// Notes without a height limit take at most the frame: what passes it waits for the next frame,
// and the first note is placed however tall it is, so that carried notes always advance.
TEST(FrameFlow, FootnotesBeyondTheFrameWait) {
    struct Case {
        const char* name;
        std::vector<Pt> notes;
        Pt area_height;
        std::size_t deferred;
    } cases[] = {
        {"notes that fill the frame all stay", {pts(300), pts(370)}, pts(670), 0},
        {"the note that passes the frame waits with those after it", {pts(300), pts(300), pts(300), pts(10)},
         pts(600), 2},
        {"a first note taller than the frame stays", {pts(900), pts(10)}, pts(900), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = canvas::canvas_new(pts(600), pts(800));
        FrameCursor cursor = cursor_at(Pt{});
        // Carried notes come in a flowable of no height that holds only them.
        BlockSpec holder = spec("notes", Pt{});
        for (const Pt height : c.notes) holder.notes.push_back({height, std::nullopt});
        (void)place_in_frame(cursor, test::block(holder), canvas);
        EXPECT_EQ(cursor.footnote_height, c.area_height);
        EXPECT_EQ(cursor.deferred_footnotes.size(), c.deferred);
    }
}

}  // namespace
}  // namespace qm::paginate
