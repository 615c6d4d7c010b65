#include "layout/flowable_box.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "layout/flowable.h"

namespace qm::layout {
namespace {

// Where a node keeps the flowable it owns: the places a real kind keeps its children.
enum class Holding { Member, List, FootnoteBody, SharedPart };

// A node that counts its destruction and owns at most one further node.
class NodeKind final : public Flowable {
public:
    NodeKind(Holding holding, FlowableBox inner, std::size_t* destroyed) : destroyed_(destroyed) {
        switch (holding) {
            case Holding::Member:
                member_ = std::move(inner);
                break;
            case Holding::List:
                list_.push_back(std::move(inner));
                break;
            case Holding::FootnoteBody:
                footnotes_.emplace_back();
                footnotes_.back().body = std::move(inner);
                break;
            case Holding::SharedPart:
                shared_ = std::make_shared<const FlowableBox>(std::move(inner));
                break;
        }
    }
    ~NodeKind() override { ++*destroyed_; }

    void add(FlowableBox child) { list_.push_back(std::move(child)); }

    FlowableBox clone_box() const override {
        ADD_FAILURE() << "nodes are not copied in these tests";
        return nullptr;
    }
    std::string_view type_name() const override { return "test::NodeKind"; }

private:
    std::size_t* destroyed_;
    FlowableBox member_;
    std::vector<FlowableBox> list_;
    std::vector<FootnoteEntry> footnotes_;
    std::shared_ptr<const FlowableBox> shared_;
};

// Deep enough that destroying it one stack frame per level overflows the stack.
constexpr std::size_t kDepth = 100'000;

FlowableBox chain(Holding holding, std::size_t depth, std::size_t* destroyed) {
    FlowableBox box;
    for (std::size_t i = 0; i < depth; ++i) {
        box = std::make_unique<NodeKind>(holding, std::move(box), destroyed);
    }
    return box;
}

TEST(FlowableTeardown, DeepChainsAreDestroyedWholeWithoutRecursion) {
    for (const Holding holding :
         {Holding::Member, Holding::List, Holding::FootnoteBody, Holding::SharedPart}) {
        std::size_t destroyed = 0;
        FlowableBox root = chain(holding, kDepth, &destroyed);
        root.reset();
        // Everything deferred is gone by the time the outer deletion returns.
        EXPECT_EQ(destroyed, kDepth) << static_cast<int>(holding);
    }
}

TEST(FlowableTeardown, WideTreeOfChains) {
    std::size_t destroyed = 0;
    auto root = std::make_unique<NodeKind>(Holding::Member, nullptr, &destroyed);
    constexpr std::size_t kChildren = 1000;
    constexpr std::size_t kChildDepth = 100;
    for (std::size_t i = 0; i < kChildren; ++i) {
        root->add(chain(i % 2 ? Holding::List : Holding::Member, kChildDepth, &destroyed));
    }
    FlowableBox box = std::move(root);
    box.reset();
    EXPECT_EQ(destroyed, 1 + kChildren * kChildDepth);

    // The teardown state is ready for the next tree.
    FlowableBox again = chain(Holding::Member, 3, &destroyed);
    again.reset();
    EXPECT_EQ(destroyed, 1 + kChildren * kChildDepth + 3);
}

// Each thread tears down its own trees (table cells are laid out on worker threads).
TEST(FlowableTeardown, ThreadsTearDownTheirOwnTrees) {
    std::size_t destroyed[2] = {0, 0};
    std::vector<std::thread> threads;
    for (std::size_t& count : destroyed) {
        threads.emplace_back([&count] {
            FlowableBox root = chain(Holding::List, kDepth, &count);
            root.reset();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(destroyed[0], kDepth);
    EXPECT_EQ(destroyed[1], kDepth);
}

// A tree held in a static is destroyed at exit, after the thread's thread-local objects, so
// the teardown must not rely on any of those; a fault shows as a sanitizer report at exit.
TEST(FlowableTeardown, TreeHeldInAStaticIsDestroyedAtExit) {
    static std::size_t destroyed = 0;
    static FlowableBox tree;
    tree = chain(Holding::List, 1000, &destroyed);
    // Deleting once here leaves whatever this thread keeps for teardowns in use.
    FlowableBox first = chain(Holding::List, 1000, &destroyed);
    first.reset();
    EXPECT_EQ(destroyed, 1000u);
}

}  // namespace
}  // namespace qm::layout
