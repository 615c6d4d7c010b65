#include "layout/flowable_box.h"

#include <vector>

#include "layout/flowable.h"

namespace {

// While a flowable is being destroyed on this thread, the queue of the flowables it (and what
// it owns) gave up. A plain pointer to the outermost deletion's local queue, so that it needs no
// destruction of its own: flowables held in statics are destroyed after the thread's locals.
thread_local std::vector<qm::layout::Flowable*>* pending_deletions = nullptr;

}  // namespace

void std::default_delete<qm::layout::Flowable>::operator()(
    qm::layout::Flowable* flowable) const noexcept {
    if (pending_deletions != nullptr) {
        // Called from the destructor of the flowable that owns this one: destroy it later, from
        // the loop below, rather than one stack frame deeper.
        pending_deletions->push_back(flowable);
        return;
    }
    std::vector<qm::layout::Flowable*> pending;
    pending_deletions = &pending;
    delete flowable;
    while (!pending.empty()) {
        qm::layout::Flowable* next = pending.back();
        pending.pop_back();
        delete next;
    }
    pending_deletions = nullptr;
}
