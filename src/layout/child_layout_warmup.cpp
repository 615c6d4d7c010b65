#include "layout/child_layout_warmup.h"

#include <algorithm>

#include "base/parallel.h"
#include "layout/balanced_search.h"
#include "layout/container_box_model.h"
#include "layout/container_flow.h"
#include "layout/container_flowable.h"
#include "layout/meta_flowable.h"

namespace qm::layout {

std::unique_ptr<ChildLayoutWarmup> ChildLayoutWarmup::start(const Flowable& root, canvas::Pt avail_w) {
    const Flowable* inner = &root;
    while (const auto* meta = dynamic_cast<const MetaFlowable*>(inner)) inner = &meta->inner();
    const auto* container = dynamic_cast<const ContainerFlowable*>(inner);
    // A block of a given height offers its children that height, and a longer walk lets go of
    // the layouts it measured: laid out ahead, they would only be dropped again.
    if (container == nullptr || !container->has_auto_height() || container->record().aspect_ratio ||
        container->children.size() < kWarmupMinChildren ||
        container->children.size() > kChildrenWithKeptLayouts)
        return nullptr;
    const std::size_t workers = std::min<std::size_t>(spawn_worker_count() - 1, kWarmupWorkers);
    if (workers == 0) return nullptr;
    std::unique_ptr<ChildLayoutWarmup> warmup(new ChildLayoutWarmup(
        container->children, resolve_container_box_model(*container, avail_w).content_width));
    auto body = with_column_search_state([raw = warmup.get()] { raw->lay_out_children(); });
    for (std::size_t i = 0; i < workers; ++i) warmup->tasks_.push_back(BackgroundTask::start(body));
    return warmup;
}

ChildLayoutWarmup::ChildLayoutWarmup(ChildList children, canvas::Pt content_width)
    : children_(std::move(children)), content_width_(content_width) {}

ChildLayoutWarmup::~ChildLayoutWarmup() {
    stopped_.store(true, std::memory_order_relaxed);
    tasks_.clear();
}

void ChildLayoutWarmup::finish() {
    stopped_.store(true, std::memory_order_relaxed);
    for (const std::unique_ptr<BackgroundTask>& task : tasks_) task->finish();
    tasks_.clear();
}

void ChildLayoutWarmup::lay_out_children() {
    // The walk offers every in-flow child the content width and, under an automatic height, an
    // unbounded height; floats and positioned children it sizes otherwise.
    for (;;) {
        if (stopped_.load(std::memory_order_relaxed)) return;
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= children_.size()) return;
        const Flowable& child = *children_[index];
        if (!child.is_out_of_flow()) (void)child.wrap(content_width_, canvas::kPtUnbounded);
    }
}

}  // namespace qm::layout
