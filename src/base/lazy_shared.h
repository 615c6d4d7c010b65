#pragma once
// LazyShared<T>: a cache object that the copies of its holder share and that is made on first
// use. A story of many small boxes holds hundreds of thousands of caches, most of them never
// asked before layout reaches their box, some never asked at all; each holder keeps only a small
// shared slot until then.
//
// Copies share the slot, so a copy made before the first use still shares what either one makes
// later. The object is made once per slot even when several threads ask first at the same time,
// and it lives as long as the slot.
//
// TransientCaches: while one lives on a thread, a holder asked there for an object that its slot
// has not made yet gets one that the scope keeps, seen by no other thread and freed when the
// scope ends; the slot stays without one. A walk that lets go of each child's layouts as soon as
// it has the child's size measures the child in such a scope, so that a long story does not keep
// an emptied cache object for every box it measured.

#include <atomic>
#include <memory>
#include <unordered_map>

namespace qm {

class TransientCaches {
public:
    TransientCaches() : outer_(current_) { current_ = this; }
    ~TransientCaches() { current_ = outer_; }
    TransientCaches(const TransientCaches&) = delete;
    TransientCaches& operator=(const TransientCaches&) = delete;

private:
    template <typename T>
    friend class LazyShared;

    struct Kept {
        // Held so that no other slot is made at the same address while the scope keys by it.
        std::shared_ptr<const void> slot;
        std::shared_ptr<void> object;
    };

    // The object this scope or one around it keeps for the slot, made now in this one if none does.
    template <typename T, typename Slot>
    static T& object_for(const std::shared_ptr<Slot>& slot) {
        for (const TransientCaches* scope = current_; scope != nullptr; scope = scope->outer_) {
            const auto found = scope->objects_.find(slot.get());
            if (found != scope->objects_.end()) return *static_cast<T*>(found->second.object.get());
        }
        std::shared_ptr<T> made = std::make_shared<T>();
        T& object = *made;
        current_->objects_.emplace(slot.get(), Kept{slot, std::move(made)});
        return object;
    }

    static inline thread_local TransientCaches* current_ = nullptr;

    TransientCaches* outer_;
    std::unordered_map<const void*, Kept> objects_;
};

template <typename T>
class LazyShared {
public:
    LazyShared() : slot_(std::make_shared<Slot>()) {}

    // The object, made now when no holder of the slot has asked for it yet: in the slot, or in
    // the thread's transient scope when one is open.
    T& operator*() const {
        if (T* current = slot_->value.load(std::memory_order_acquire)) return *current;
        if (TransientCaches::current_ != nullptr) return TransientCaches::object_for<T>(slot_);
        return slot_->make();
    }
    T* operator->() const { return &**this; }
    // The object in the slot when one was made already, else null: clearing a cache makes none.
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

        T& make() {
            T* current = nullptr;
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
