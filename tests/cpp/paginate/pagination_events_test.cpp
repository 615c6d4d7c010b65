#include "paginate/pagination_events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "paginate_test_support.h"
#include "trace/event_log.h"

namespace qm::paginate {
namespace {

using test::meta_values;
using test::mpt;
using test::pts;

TEST(PaginationEvents, OwnerSuffix) {
    struct Case {
        const char* name;
        layout::MetadataPairs metadata;
        std::string expected;
    };
    const Case cases[] = {
        {"no metadata", {}, ""},
        {"tag before id, whatever their order; the bar is encoded",
         {{"qm.owner.id", "a|b"}, {"qm.owner.tag", "p"}},
         "|owner_tag_b64=cA|owner_id_b64=YXxi"},
        {"the first of two entries counts", {{"qm.owner.tag", "p"}, {"qm.owner.tag", "div"}},
         "|owner_tag_b64=cA"},
        {"an empty value gives the field", {{"qm.owner.classes", ""}}, "|owner_classes_b64="},
        {"other keys are not carried", {{"qm.owner.source_id", "7"}}, ""},
        {"url-safe alphabet", {{"qm.owner.selector", "\xfb\xff"}}, "|owner_selector_b64=-_8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(owner_fields_suffix(c.metadata), c.expected);
    }
}

TEST(PaginationEvents, LayoutRecord) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    PlacementRecord record;
    record.reason = kReasonNoRemainingHeight;
    record.result = PlacementResult::Overflow;
    record.avail_w = mpt(500500);
    record.frame_x = pts(10);
    record.frame_y = mpt(-1500);
    record.frame_w = mpt(500500);
    record.frame_h = pts(770);
    record.cursor_y_before = pts(770);
    const layout::MetadataPairs metadata{{"qm.owner.tag", "p"}};
    PageDrawing page;
    record_layout_event(page, EventSubject{3, 1, "test::Block", &metadata}, 0, true, false,
                        record, kSeverityFatal);
    page.replay(canvas);
    EXPECT_EQ(meta_values(canvas.commands(), kMetaPaginationEvent),
              (std::vector<std::string>{
                  "event=layout|source_order=3|segment_index=1|flowable=test::Block|frame_index=0|"
                  "is_last_frame=1|placed_on_page_before=0|result=overflow|"
                  "reason=no_remaining_height|overflow_severity=fatal_unplaceable|"
                  "cursor_y_before=770000|avail_w=500500|avail_h=0|frame_x=10000|"
                  "frame_y=-1500|frame_w=500500|frame_h=770000|wrapped_w=0|wrapped_h=0|"
                  "placed_x=0|placed_y=0|placed_w=0|placed_h=0|owner_tag_b64=cA"}));

    Canvas placed_canvas = canvas::canvas_new(pts(600), pts(800));
    record.placed = canvas::Rect{pts(1), pts(2), pts(3), pts(4)};
    record.reason.reset();
    record.result = PlacementResult::Placed;
    PageDrawing placed_page;
    record_layout_event(placed_page, EventSubject{0, 0, "k", nullptr}, 2, false, true, record,
                        std::nullopt);
    placed_page.replay(placed_canvas);
    const std::string text = meta_values(placed_canvas.commands(), kMetaPaginationEvent).at(0);
    EXPECT_NE(text.find("|result=placed|reason=|overflow_severity=none|"), std::string::npos);
    EXPECT_TRUE(text.ends_with("|placed_x=1000|placed_y=2000|placed_w=3000|placed_h=4000"));
}

TEST(PaginationEvents, TransitionRecordAndJitLine) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("qm_pagination_events_" + std::to_string(::getpid()) + ".log");
    {
        auto log = trace::EventLog::open(path.string(), trace::EventLogKind::Jit);
        ASSERT_TRUE(log.is_ok());
        Canvas canvas = canvas::canvas_new(pts(600), pts(800));
        const EventSubject subject{4, 2, "odd\"name\\", nullptr};
        PageDrawing page;
        record_page_transition(page, log.value().get(), std::nullopt, {1, 0}, {2, 0},
                               kTransitionFrameExhausted, subject);
        record_page_transition(page, log.value().get(), 17, {2, 1}, {2, 2},
                               kTransitionFrameOverflow, subject);
        page.replay(canvas);
        EXPECT_EQ(meta_values(canvas.commands(), kMetaPaginationEvent),
                  (std::vector<std::string>{
                      "event=transition|from_page=1|to_page=2|from_frame_index=0|to_frame_index=0|"
                      "reason=frame_exhausted|flowable=odd\"name\\|source_order=4|segment_index=2",
                      "event=transition|from_page=2|to_page=2|from_frame_index=1|to_frame_index=2|"
                      "reason=frame_overflow|flowable=odd\"name\\|source_order=4|segment_index=2"}));
        std::uint64_t triggers = 0;
        log.value()->with_counters([&](trace::EventLog::Counters& counters) {
            triggers = counters["jit.page_break.trigger"];
        });
        EXPECT_EQ(triggers, 2u);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    EXPECT_NE(text.str().find(
                  R"({"type":"jit.page_break","doc_id":null,"code":"PAGE_BREAK_TRIGGER",)"
                  R"("reason":"frame_exhausted","from_page":1,"to_page":2,"frame_index":0,)"
                  R"("flowable":"odd\"name\\"})"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find(R"("doc_id":17,)"), std::string::npos);
}

TEST(PaginationEvents, NoLogStillRecordsTheTransition) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    PageDrawing page;
    record_page_transition(page, nullptr, 1, {1, 0}, {2, 0}, kTransitionBreakAfter,
                           EventSubject{0, 0, "k", nullptr});
    page.replay(canvas);
    EXPECT_EQ(meta_values(canvas.commands(), kMetaPaginationEvent).size(), 1u);
}

}  // namespace
}  // namespace qm::paginate
