#pragma once
// Box<T>: an owned heap value with value semantics. Copying a box copies the value (deep),
// moving it moves the pointer. The display list keeps its rare, large payloads in boxes so
// that every command stays small.

#include <memory>
#include <utility>

#include "base/panic.h"

namespace qm::canvas {

template <typename T>
class Box {
public:
    explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    // A moved-from box is empty; reading it is a fault of the caller.
    T& get() {
        QM_VERIFY(ptr_ != nullptr);
        return *ptr_;
    }
    const T& get() const {
        QM_VERIFY(ptr_ != nullptr);
        return *ptr_;
    }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
        return *a.ptr_ == *b.ptr_;
    }

private:
    std::unique_ptr<T> ptr_;
};

}  // namespace qm::canvas
