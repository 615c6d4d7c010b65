#pragma once
// The children of a long block laid out on workers ahead of its first walk. The first page of a
// story measures the whole story at once, child after child, on the paginating thread; the same
// questions asked first on idle workers leave the answers in the children's caches, which the
// walk then reads. Layouts are pure functions of the flowable and the size, so the walk's
// answers do not change, whichever thread laid a child out first.

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "canvas/pt.h"
#include "layout/container_children.h"

namespace qm {
class BackgroundTask;
}

namespace qm::layout {

class Flowable;

// At most this many workers lay children out ahead: enough to stay ahead of the walk, which
// does little besides asking.
inline constexpr std::size_t kWarmupWorkers = 3;

// A block of fewer children is left to its walk: one large child lays its parts out on the
// workers by itself, and a worker laying it out whole beside the walk would only repeat it.
inline constexpr std::size_t kWarmupMinChildren = 16;

class ChildLayoutWarmup {
public:
    // Starts when `root`, through metadata wrappers, is a block of automatic height with at
    // least kWarmupMinChildren children whose walk keeps their layouts, and when there are
    // workers to spare; nothing otherwise.
    // The children are offered the width the block gives them at `avail_w`.
    [[nodiscard]] static std::unique_ptr<ChildLayoutWarmup> start(const Flowable& root, canvas::Pt avail_w);
    // Takes no more children and waits for the workers; what they threw is dropped.
    ~ChildLayoutWarmup();
    ChildLayoutWarmup(const ChildLayoutWarmup&) = delete;
    ChildLayoutWarmup& operator=(const ChildLayoutWarmup&) = delete;

    // Takes no more children, waits for the workers and throws what one of them threw.
    void finish();

private:
    ChildLayoutWarmup(ChildList children, canvas::Pt content_width);
    void lay_out_children();

    // Held here, so the children outlive the workers and are let go on the thread that owns them.
    ChildList children_;
    canvas::Pt content_width_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::vector<std::unique_ptr<BackgroundTask>> tasks_;
};

}  // namespace qm::layout
