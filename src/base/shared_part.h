#pragma once
// SharedPart<T>: a value that is always present, held in shared immutable storage. Copies share
// one storage, and the first write through `mut()` clones it while another holder still shares
// it. The flowables of a story of many alike boxes hold their style this way: one storage for
// all of them, and the copies that pagination makes (splits, rests, draw copies) share it too.
//
// PartInterner<T, Hash> gives equal values one storage while a story is built: each part handed
// to it is replaced by the first equal one it holds. It keeps at most `capacity` values and a
// few per hash, so the work stays linear in the parts handed to it; a part it cannot take stays
// as it is.
//
// A shared storage is never written in place, so holders may be read from several threads; a
// single holder is written by one thread at a time, like any other field.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

template <typename T, typename Hash>
class PartInterner;

template <typename T>
class SharedPart {
public:
    SharedPart() : ptr_(std::make_shared<T>()) {}
    // Implicit so that a field of this kind can be assigned a plain value.
    SharedPart(T value) : ptr_(std::make_shared<T>(std::move(value))) {}  // NOLINT

    const T& operator*() const noexcept { return *ptr_; }
    // Implicit so that a holder reads as the value wherever the value is asked for.
    operator const T&() const noexcept { return *ptr_; }  // NOLINT
    const T* operator->() const noexcept { return ptr_.get(); }

    // A writable value, cloned first when shared. The reference must not be kept across a copy
    // of this holder, or writes would reach the copy.
    T& mut() {
        if (ptr_.use_count() != 1) ptr_ = std::make_shared<T>(*ptr_);
        return *ptr_;
    }

    // True when both hold the very same storage.
    bool shares_storage_with(const SharedPart& other) const noexcept { return ptr_ == other.ptr_; }

    friend bool operator==(const SharedPart& a, const SharedPart& b) {
        return a.ptr_ == b.ptr_ || *a.ptr_ == *b.ptr_;
    }

private:
    template <typename, typename>
    friend class PartInterner;

    // Written only through mut() while this holder is the sole owner.
    std::shared_ptr<T> ptr_;
};

template <typename T, typename Hash>
class PartInterner {
public:
    // Equal values with the same hash kept side by side at most.
    static constexpr std::size_t kBucketLimit = 4;

    explicit PartInterner(std::size_t capacity) : capacity_(capacity) {}

    // Points `part` at the held storage of an equal value, or holds its own when there is room.
    void intern(SharedPart<T>& part) {
        const std::uint64_t key = Hash{}(*part);
        auto found = buckets_.find(key);
        if (found == buckets_.end()) {
            if (held_ >= capacity_) return;
            found = buckets_.emplace(key, std::vector<std::shared_ptr<T>>{}).first;
        }
        std::vector<std::shared_ptr<T>>& bucket = found->second;
        for (const std::shared_ptr<T>& held : bucket) {
            if (held == part.ptr_) return;
            if (*held == *part) {
                part.ptr_ = held;
                return;
            }
        }
        if (held_ >= capacity_ || bucket.size() >= kBucketLimit) return;
        bucket.push_back(part.ptr_);
        ++held_;
    }

    std::size_t size() const noexcept { return held_; }

private:
    std::size_t capacity_;
    std::size_t held_ = 0;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<T>>> buckets_;
};

}  // namespace qm
