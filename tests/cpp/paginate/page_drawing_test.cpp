#include "paginate/page_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "base/parallel.h"
#include "base/stop_request.h"
#include "canvas/command_walk.h"
#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using canvas::Canvas;
using layout::FlowableBox;
using test::frame_template;
using test::page_summary;
using test::pts;

// What the drawing of a tagged block does besides its tags.
enum class DrawAction { Tags, Panic, OutOfMemory };

// A tagged paragraph of a fixed height holding a group drawn on a canvas of its own, as the
// painters draw groups: the group's element is numbered on with the page's. Its fill colour
// is tracked state, so a page drawn from the wrong state records it differently. Measuring the
// block labelled "stop" asks the pagination to stop. A fixed block is drawn on every page, by
// all the workers at once.
class TaggedBlock final : public layout::Flowable {
public:
    TaggedBlock(std::string label, Pt height, DrawAction action, bool fixed, StopRequest* stop)
        : label_(std::move(label)), height_(height), action_(action), fixed_(fixed), stop_(stop) {}

    FlowableBox clone_box() const override {
        return std::make_unique<TaggedBlock>(label_, height_, action_, fixed_, stop_);
    }
    bool is_fixed_position() const override { return fixed_; }
    layout::WrapSize wrap(Pt avail_w, Pt) const override {
        if (stop_ != nullptr && label_ == "stop") stop_->request();
        return layout::WrapSize{avail_w, height_};
    }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        if (action_ == DrawAction::Panic) throw Panic("drawing failed: " + label_);
        if (action_ == DrawAction::OutOfMemory) throw std::bad_alloc();
        canvas::canvas_begin_tag(canvas, "P", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
        canvas::canvas_set_fill_color(canvas, canvas::Color{0.5f, 0.0f, 0.0f});
        canvas::canvas_meta(canvas, test::kBlockMeta, label_);
        Canvas group = canvas::canvas_new(pts(10), pts(10));
        canvas::canvas_share_document_order(group, canvas);
        canvas::canvas_begin_tag(group, "Span", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
        canvas::canvas_end_tag(group);
        canvas::Document drawn = canvas::canvas_finish(std::move(group));
        canvas::canvas_push_command(canvas, canvas::DefineForm{"group:" + label_, pts(10), pts(10),
                                                               std::move(drawn.pages.front().commands)});
        canvas::canvas_end_tag(canvas);
    }
    std::string_view type_name() const override { return "test::TaggedBlock"; }

private:
    std::string label_;
    Pt height_;
    DrawAction action_;
    bool fixed_;
    StopRequest* stop_;
};

struct StoryBlock {
    std::string label;
    std::int64_t height_pt = 100;
    DrawAction action = DrawAction::Tags;
    bool fixed = false;
};

// A fixed block, then blocks of 100 pt, seven to a 700 pt frame.
std::vector<StoryBlock> blocks(int count) {
    std::vector<StoryBlock> story{{"fixed", 50, DrawAction::Tags, true}};
    for (int index = 0; index < count; ++index) story.push_back({"b" + std::to_string(index)});
    return story;
}

// Pages after the first have no frame when `frameless_after_first`: the flow fails there.
Result<PaginationResult, PaginationError> paginate(const std::vector<StoryBlock>& story, std::uint32_t workers,
                                                   StopRequest* stop = nullptr, bool frameless_after_first = false) {
    const WorkerCountOverride count(workers);
    PaginationInput input;
    if (frameless_after_first) {
        input.page_templates.push_back(frame_template(PageTemplateKind::First, "First"));
        input.page_templates.push_back(test::make_template(PageTemplateKind::Default, "Default", {}));
    } else {
        input.page_templates.push_back(frame_template(PageTemplateKind::Default, "Default"));
    }
    for (const StoryBlock& item : story) {
        input.story.push_back(std::make_unique<TaggedBlock>(item.label, pts(item.height_pt), item.action, item.fixed,
                                                           stop));
    }
    const StopScope scope(stop);
    return run_pagination(std::move(input));
}

// (sequence, parent + 1 or 0) of every element of every page, forms' elements included.
std::vector<std::pair<std::uint32_t, std::uint32_t>> document_orders(const canvas::Document& document) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> orders;
    for (const canvas::Page& page : document.pages) {
        canvas::visit_commands_deep(page.commands, [&](const canvas::CanvasCommand& command) {
            const auto* tag = command.get_if<canvas::BeginTag>();
            if (tag == nullptr || !tag->document_order) return;
            const canvas::DocumentOrder& order = *tag->document_order;
            orders.emplace_back(order.sequence, order.parent ? *order.parent + 1 : 0);
        });
    }
    return orders;
}

TEST(PageDrawer, PagesDrawnOnWorkersComeOutAsOnOneCanvas) {
    struct Case {
        const char* name;
        int block_count;
        bool stops;
        std::size_t pages;
    };
    const Case cases[] = {
        {"one page", 3, false, 1},
        {"more pages than are drawn ahead", 40, false, 6},
        // The stop is asked while the third page is laid out: the pages so far are kept.
        {"stopped", 40, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StoryBlock> story = blocks(c.block_count);
        if (c.stops) story[17].label = "stop";
        StopRequest one_stop;
        auto one = paginate(story, 1, c.stops ? &one_stop : nullptr);
        ASSERT_TRUE(one.is_ok());
        const canvas::Document& expected = one.value().document;
        ASSERT_EQ(expected.pages.size(), c.pages);
        // Each paragraph and its group took the next two numbers, the group inside it.
        const auto orders = document_orders(expected);
        ASSERT_FALSE(orders.empty());
        for (std::uint32_t k = 0; k < orders.size(); ++k) {
            EXPECT_EQ(orders[k].first, k);
            EXPECT_EQ(orders[k].second, k % 2 == 0 ? 0u : k);
        }
        for (const std::uint32_t workers : {2u, 8u}) {
            SCOPED_TRACE(workers);
            StopRequest stop;
            auto many = paginate(story, workers, c.stops ? &stop : nullptr);
            ASSERT_TRUE(many.is_ok());
            EXPECT_EQ(many.value().document, expected);
            EXPECT_EQ(page_summary(many.value().document), page_summary(expected));
            EXPECT_EQ(document_orders(many.value().document), orders);
            ASSERT_EQ(many.value().timings.size(), one.value().timings.size());
            for (std::size_t page = 0; page < many.value().timings.size(); ++page) {
                EXPECT_EQ(many.value().timings[page].page_number, one.value().timings[page].page_number);
                EXPECT_EQ(many.value().timings[page].command_count, one.value().timings[page].command_count);
                EXPECT_EQ(many.value().timings[page].drawn_count, one.value().timings[page].drawn_count);
            }
        }
    }
}

TEST(PageDrawer, DrawingFailuresSurfaceAsOnTheCallingThread) {
    struct Case {
        const char* name;
        DrawAction action;
        // The failing block is on the first page, and the second page has no frame: the
        // drawing's failure comes before the pagination's error, as on one canvas.
        bool then_no_frames;
    };
    const Case cases[] = {
        {"panic", DrawAction::Panic, false},
        {"out of memory", DrawAction::OutOfMemory, false},
        {"panic before a pagination error", DrawAction::Panic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StoryBlock> story = blocks(30);
        StoryBlock& broken = story[c.then_no_frames ? 3 : 10];
        broken.label = "broken";
        broken.action = c.action;
        for (const std::uint32_t workers : {1u, 8u}) {
            SCOPED_TRACE(workers);
            if (c.action == DrawAction::OutOfMemory) {
                EXPECT_THROW((void)paginate(story, workers, nullptr, c.then_no_frames), std::bad_alloc);
                continue;
            }
            try {
                const auto result = paginate(story, workers, nullptr, c.then_no_frames);
                ADD_FAILURE() << "no panic, " << (result.is_ok() ? "pages" : "an error");
            } catch (const Panic& panic) {
                EXPECT_STREQ(panic.what(), "drawing failed: broken");
            }
        }
    }
}

}  // namespace
}  // namespace qm::paginate
