#include "layout/flowable_box.h"

#include <new>
#include <vector>

#include "layout/flowable.h"

namespace {

// While a flowable is being destroyed on this thread, the queue of the flowables it (and what
// it owns) gave up. A plain pointer to the outermost deletion's local queue, so that it needs no
// destruction of its own: flowables held in statics are destroyed after the thread's locals.
thread_local std::vector<qm::layout::Flowable*>* pending_deletions = nullptr;

bool queue_deletion(qm::layout::Flowable* flowable) noexcept {
    try {
        pending_deletions->push_back(flowable);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

void std::default_delete<qm::layout::Flowable>::operator()(
    qm::layout::Flowable* flowable) const noexcept {
    if (pending_deletions != nullptr) {
        // Called from the destructor of the flowable that owns this one: destroy it later, from
        // the loop below, rather than one stack frame deeper.
        if (queue_deletion(flowable)) return;
        // Out of memory for the queue: destroying it here frees memory, where letting the
        // failure out of a deleter would end the process.
        delete flowable;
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
