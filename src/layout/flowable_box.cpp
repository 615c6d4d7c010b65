#include "layout/flowable_box.h"

#include <vector>

#include "layout/flowable.h"

namespace {

// Flowables whose deletion was asked for while this thread was already destroying one.
struct Teardown {
    std::vector<qm::layout::Flowable*> pending;
    bool running = false;
};

Teardown& this_thread_teardown() {
    thread_local Teardown teardown;
    return teardown;
}

}  // namespace

void std::default_delete<qm::layout::Flowable>::operator()(
    qm::layout::Flowable* flowable) const noexcept {
    Teardown& teardown = this_thread_teardown();
    if (teardown.running) {
        // Called from the destructor of the flowable that owns this one: destroy it later, from
        // the loop below, rather than one stack frame deeper.
        teardown.pending.push_back(flowable);
        return;
    }
    teardown.running = true;
    delete flowable;
    while (!teardown.pending.empty()) {
        qm::layout::Flowable* next = teardown.pending.back();
        teardown.pending.pop_back();
        delete next;
    }
    teardown.running = false;
}
