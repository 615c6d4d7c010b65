#pragma once
// LazyShared<T>: a cache object that the copies of its holder share and that is made on first
// use. A story of many small boxes holds hundreds of thousands of caches, most of them never
// asked before layout reaches their box, some never asked at all; each holder keeps only a small
// shared slot until then.
//
// Copies share the slot, so a copy made before the first use still shares what either one makes
// later. The object is made once per slot even when several threads ask first at the same time,
// and it lives as long as the slot.

#include <atomic>
#include <memory>

namespace qm {

template <typename T>
class LazyShared {
public:
    LazyShared() : slot_(std::make_shared<Slot>()) {}

    // The object, made now when no holder of the slot has asked for it yet.
    T& operator*() const { return slot_->get(); }
    T* operator->() const { return &slot_->get(); }
    // The object when one was made already, else null: clearing a cache makes none.
    T* existing() const { return slot_->value.load(std::memory_order_acquire); }

    // Leaves the copies: this holder starts over with a slot of its own.
    void renew() { slot_ = std::make_shared<Slot>(); }

    // Equal when they share one slot: one cache, made or not.
    friend bool operator==(const LazyShared& a, const LazyShared& b) { return a.slot_ == b.slot_; }

private:
    struct Slot {
        std::atomic<T*> value{nullptr};

        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { delete value.load(std::memory_order_acquire); }

        T& get() {
            T* current = value.load(std::memory_order_acquire);
            if (current != nullptr) return *current;
            auto made = std::make_unique<T>();
            // A thread that loses the race drops its own and takes the winner's.
            if (value.compare_exchange_strong(current, made.get(), std::memory_order_acq_rel,
                                              std::memory_order_acquire))
                return *made.release();
            return *current;
        }
    };

    std::shared_ptr<Slot> slot_;
};

}  // namespace qm
