#include "layout/child_layout_warmup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "layout/container_flow.h"
#include "layout/meta_flowable.h"
#include "layout/paragraph_flowable.h"
#include "text/paragraph.h"
#include "container_test_kinds.h"

namespace qm::layout {
namespace {

using test::abs_len;
using test::container;
using test::edges;
using test::pt;

// The sizes a block was asked for, in milli-points, shared with the test that made it.
struct AskedSizes {
    std::mutex lock;
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
};

class RecordingBlock final : public Flowable {
public:
    RecordingBlock(std::shared_ptr<AskedSizes> asked, bool out_of_flow)
        : asked_(std::move(asked)), out_of_flow_(out_of_flow) {}
    FlowableBox clone_box() const override { return std::make_unique<RecordingBlock>(asked_, out_of_flow_); }
    WrapSize wrap(Pt avail_w, Pt avail_h) const override {
        const std::lock_guard guard(asked_->lock);
        asked_->sizes.emplace_back(canvas::pt_to_milli(avail_w), canvas::pt_to_milli(avail_h));
        return WrapSize{avail_w, pt(10)};
    }
    bool is_out_of_flow() const override { return out_of_flow_; }
    std::string_view type_name() const override { return "test::RecordingBlock"; }

private:
    std::shared_ptr<AskedSizes> asked_;
    bool out_of_flow_;
};

struct Story {
    ContainerFlowable body;
    std::vector<std::shared_ptr<AskedSizes>> asked;
};

// A padded block of `count` recording children, every third one out of flow.
Story padded_story(std::size_t count) {
    Story story{container({}), {}};
    std::vector<FlowableBox> children;
    for (std::size_t i = 0; i < count; ++i) {
        story.asked.push_back(std::make_shared<AskedSizes>());
        children.push_back(std::make_unique<RecordingBlock>(story.asked.back(), i % 3 == 2));
    }
    story.body = container(std::move(children));
    story.body.record_mut().padding = edges(4, 12, 4, 8);
    story.body.record_mut().border_widths = edges(1, 3, 1, 2);
    return story;
}

std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> taken(const Story& story) {
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> out;
    for (const auto& asked : story.asked) {
        const std::lock_guard guard(asked->lock);
        out.push_back(std::exchange(asked->sizes, {}));
    }
    return out;
}

TEST(ChildLayoutWarmup, AsksEachInFlowChildWhatTheWalkAsks) {
    const WorkerCountOverride workers(4);
    const Pt avail = pt(400);
    Story warmed = padded_story(30);
    Story walked = padded_story(30);
    (void)walked.body.wrap(avail, pt(700));
    const auto walk_sizes = taken(walked);

    // Through a metadata wrapper, as a story's body comes.
    const MetaFlowable root(std::make_unique<ContainerFlowable>(warmed.body), MetadataPairs{});
    const std::unique_ptr<ChildLayoutWarmup> warmup = ChildLayoutWarmup::start(root, avail);
    ASSERT_NE(warmup, nullptr);
    // finish() takes no more children, so the workers are given time to take every one.
    const auto asked_all = [&] {
        for (std::size_t i = 0; i < warmed.asked.size(); ++i) {
            const std::lock_guard guard(warmed.asked[i]->lock);
            if (i % 3 != 2 && warmed.asked[i]->sizes.empty()) return false;
        }
        return true;
    };
    for (int wait = 0; wait < 10000 && !asked_all(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    warmup->finish();
    const auto warm_sizes = taken(warmed);
    for (std::size_t i = 0; i < warm_sizes.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 3 == 2) {
            EXPECT_TRUE(warm_sizes[i].empty());
            continue;
        }
        // 400 - 12 - 8 - 3 - 2 = 375 pt wide, unbounded: what the walk offered.
        ASSERT_EQ(warm_sizes[i].size(), 1u);
        EXPECT_EQ(warm_sizes[i].front(), std::make_pair(std::int64_t{375000}, canvas::pt_to_milli(canvas::kPtUnbounded)));
        EXPECT_EQ(walk_sizes[i], warm_sizes[i]);
    }
}

// Paragraphs of many lengths, so that their line layouts differ from one another.
ContainerFlowable paragraphs(std::size_t count) {
    std::vector<FlowableBox> children;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        for (std::size_t word = 0; word < 5 + i % 13 * 7; ++word) text += std::string(1 + (i + word) % 9, 'a') + " ";
        children.push_back(std::make_unique<ParagraphFlowable>(text::Paragraph::from_text(text)));
    }
    return container(std::move(children));
}

TEST(ChildLayoutWarmup, AWalkBesideTheWorkersMeasuresAsAWalkAlone) {
    const Pt width = pt(300);
    WrapSize alone;
    {
        const WorkerCountOverride workers(1);
        alone = paragraphs(60).wrap(width, canvas::kPtUnbounded);
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const WorkerCountOverride workers(8);
        const ContainerFlowable body = paragraphs(60);
        const std::unique_ptr<ChildLayoutWarmup> warmup = ChildLayoutWarmup::start(body, width);
        ASSERT_NE(warmup, nullptr);
        EXPECT_EQ(body.wrap(width, canvas::kPtUnbounded), alone);
        warmup->finish();
        EXPECT_EQ(body.wrap(width, canvas::kPtUnbounded), alone);
    }
}

TEST(ChildLayoutWarmup, StartsOnlyWhereItsLayoutsAreKept) {
    struct Case {
        const char* name;
        std::size_t children;
        std::uint32_t workers;
        bool fixed_height;
        bool starts;
    };
    const Case cases[] = {
        {"a long block", 200, 4, false, true},
        {"one worker", 200, 1, false, false},
        {"a walk that lets go of its layouts", kChildrenWithKeptLayouts + 1, 4, false, false},
        {"a given height", 200, 4, true, false},
        {"few children", kWarmupMinChildren - 1, 4, false, false},
        {"just enough children", kWarmupMinChildren, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkerCountOverride workers(c.workers);
        Story story = padded_story(c.children);
        if (c.fixed_height) story.body.record_mut().height = abs_len(300);
        const std::unique_ptr<ChildLayoutWarmup> warmup = ChildLayoutWarmup::start(story.body, pt(400));
        EXPECT_EQ(warmup != nullptr, c.starts);
        if (warmup) warmup->finish();
    }
}

}  // namespace
}  // namespace qm::layout
