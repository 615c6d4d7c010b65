#pragma once
// Cow<T>: an optional value held in shared immutable storage. Copying a Cow copies a pointer,
// so style records that are copied for every rule and element stay cheap; the first write
// through `mut()` clones the value when another holder still shares it. Absent is a state of
// its own, distinct from a present but empty value (an empty list is a declared value).
//
// A shared value is never written in place, so records may be read from several threads; a
// single Cow is written by one thread at a time, like any other field of a record.

#include <memory>
#include <optional>
#include <utility>

#include "base/panic.h"

namespace qm::style {

template <typename T>
class Cow {
public:
    Cow() = default;
    // Implicit so that a record field can be assigned a plain value.
    Cow(T value) : ptr_(std::make_shared<T>(std::move(value))) {}  // NOLINT
    // Absent for an empty optional.
    Cow(std::optional<T> value) {  // NOLINT
        if (value) ptr_ = std::make_shared<T>(std::move(*value));
    }

    bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    // Reading an absent value is a fault of the caller.
    const T& get() const {
        QM_VERIFY(ptr_ != nullptr);
        return *ptr_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // The value, or `fallback` when absent (the reference may be to `fallback`).
    const T& value_or(const T& fallback) const { return ptr_ ? *ptr_ : fallback; }
    // The value, or a default-constructed T when absent: an absent list reads as empty.
    const T& value_or_default() const {
        static const T kDefault{};
        return ptr_ ? *ptr_ : kDefault;
    }

    void set(T value) { ptr_ = std::make_shared<T>(std::move(value)); }
    void reset() noexcept { ptr_.reset(); }

    // A writable value: cloned first when shared, default-constructed when absent. The
    // reference must not be kept across a copy of this Cow, or writes would reach the copy.
    T& mut() {
        if (!ptr_) {
            ptr_ = std::make_shared<T>();
        } else if (ptr_.use_count() != 1) {
            ptr_ = std::make_shared<T>(*ptr_);
        }
        return *ptr_;
    }

    // True when both hold the very same storage (copy not yet written).
    bool shares_storage_with(const Cow& other) const noexcept {
        return ptr_ != nullptr && ptr_ == other.ptr_;
    }

    // Values compare by value; one shared storage is equal to itself.
    friend bool operator==(const Cow& a, const Cow& b) {
        if (a.ptr_ == b.ptr_) return true;
        if (!a.ptr_ || !b.ptr_) return false;
        return *a.ptr_ == *b.ptr_;
    }

private:
    // Written only through mut() while this holder is the sole owner.
    std::shared_ptr<T> ptr_;
};

}  // namespace qm::style
