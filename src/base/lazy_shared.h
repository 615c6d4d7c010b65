#pragma once
// LazyShared<T>: a cache object that the copies of its holder share and that is made on first
// use. A story of many small boxes holds hundreds of thousands of caches, most of them never
// asked before layout reaches their box, some never asked at all; a holder makes its small shared
// slot only when it is first copied or asked, so a story just built holds none.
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
#include <cstddef>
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
        // A hold on the slot, so that no other slot is made at the same address while the scope
        // keys by it.
        std::unique_ptr<void, void (*)(void*)> slot;
        std::shared_ptr<void> object;
    };

    // The object this scope or one around it keeps for the slot, made now in this one if none does.
    template <typename T, typename Slot>
    static T& object_for(Slot* slot) {
        for (const TransientCaches* scope = current_; scope != nullptr; scope = scope->outer_) {
            const auto found = scope->objects_.find(slot);
            if (found != scope->objects_.end()) return *static_cast<T*>(found->second.object.get());
        }
        std::shared_ptr<T> made = std::make_shared<T>();
        T& object = *made;
        slot->retain();
        current_->objects_.emplace(slot, Kept{{slot, &Slot::release_erased}, std::move(made)});
        return object;
    }

    static inline thread_local TransientCaches* current_ = nullptr;

    TransientCaches* outer_;
    std::unordered_map<const void*, Kept> objects_;
};

template <typename T>
class LazyShared {
public:
    LazyShared() = default;
    // The copy shares the slot, made now when the source has none yet.
    LazyShared(const LazyShared& other) : slot_(other.held_slot()) {}
    LazyShared(LazyShared&& other) noexcept : slot_(other.slot_.exchange(nullptr, std::memory_order_acq_rel)) {}
    LazyShared& operator=(const LazyShared& other) {
        if (this != &other) Slot::release(slot_.exchange(other.held_slot(), std::memory_order_acq_rel));
        return *this;
    }
    LazyShared& operator=(LazyShared&& other) noexcept {
        if (this != &other)
            Slot::release(slot_.exchange(other.slot_.exchange(nullptr, std::memory_order_acq_rel),
                                         std::memory_order_acq_rel));
        return *this;
    }
    ~LazyShared() { Slot::release(slot_.load(std::memory_order_acquire)); }

    // The object, made now when no holder of the slot has asked for it yet: in the slot, or in
    // the thread's transient scope when one is open.
    T& operator*() const {
        Slot* slot = slot_or_make();
        if (T* current = slot->value.load(std::memory_order_acquire)) return *current;
        if (TransientCaches::current_ != nullptr) return TransientCaches::object_for<T>(slot);
        return slot->make();
    }
    T* operator->() const { return &**this; }
    // The object in the slot when one was made already, else null: clearing a cache makes none.
    T* existing() const {
        const Slot* slot = slot_.load(std::memory_order_acquire);
        return slot == nullptr ? nullptr : slot->value.load(std::memory_order_acquire);
    }

    // Leaves the copies: this holder starts over with a slot of its own.
    void renew() { Slot::release(slot_.exchange(nullptr, std::memory_order_acq_rel)); }

    // Equal when they share one slot: one cache, made or not.
    friend bool operator==(const LazyShared& a, const LazyShared& b) { return a.slot_or_make() == b.slot_or_make(); }

private:
    struct Slot {
        std::atomic<T*> value{nullptr};
        // The holders and transient scopes that share the slot.
        std::atomic<std::size_t> holds{1};

        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { delete value.load(std::memory_order_acquire); }

        void retain() noexcept { holds.fetch_add(1, std::memory_order_relaxed); }
        static void release(Slot* slot) noexcept {
            if (slot != nullptr && slot->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete slot;
        }
        static void release_erased(void* slot) noexcept { release(static_cast<Slot*>(slot)); }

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

    // The slot, made now when there is none; of two threads making one at once, the loser drops
    // its own.
    Slot* slot_or_make() const {
        Slot* slot = slot_.load(std::memory_order_acquire);
        if (slot != nullptr) return slot;
        auto made = std::make_unique<Slot>();
        if (slot_.compare_exchange_strong(slot, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return made.release();
        return slot;
    }
    // The slot with one more hold on it, for a copy.
    Slot* held_slot() const {
        Slot* slot = slot_or_make();
        slot->retain();
        return slot;
    }

    mutable std::atomic<Slot*> slot_{nullptr};
};

}  // namespace qm
