#pragma once
// SharedString: a shared, immutable text. Copies share one string, so a text that many records
// carry (a family name, an image's data URI drawn on every page) is stored once. Two shared
// strings are equal when both are absent or their texts are equal; the hash is the text's.
//
// SharedStringPool keeps one shared copy per distinct text for the life of one build.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/lasting_shared.h"
#include "base/panic.h"

namespace qm {

class SharedString {
public:
    SharedString() = default;
    SharedString(std::nullptr_t) {}  // NOLINT: absent
    explicit SharedString(std::string text) : ptr_(std::make_shared<const std::string>(std::move(text))) {}
    // A text that outlives every holder, such as a function's static: copies share it without
    // counting holders, so threads that copy it all the time write no shared count.
    static SharedString lasting(const std::string& text) {
        SharedString out;
        out.ptr_ = lasting_shared(text);
        return out;
    }

    // The text in storage of its own (absent stays absent): a thread that copies a text all the
    // time then writes a count that no other thread shares.
    SharedString own_copy() const { return ptr_ ? SharedString(*ptr_) : SharedString(); }

    bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // Reading an absent string is a fault of the caller.
    const std::string& operator*() const {
        QM_VERIFY(ptr_ != nullptr);
        return *ptr_;
    }
    const std::string* operator->() const { return &**this; }
    // The text; empty when absent.
    std::string_view view() const noexcept { return ptr_ ? std::string_view(*ptr_) : std::string_view(); }
    bool shares_storage_with(const SharedString& other) const noexcept {
        return ptr_ != nullptr && ptr_ == other.ptr_;
    }
    // The shared storage itself (null when absent), for callers that keep the handle.
    const std::shared_ptr<const std::string>& storage() const noexcept { return ptr_; }

    friend bool operator==(const SharedString& a, const SharedString& b) {
        if (a.ptr_ == b.ptr_) return true;
        return a.ptr_ && b.ptr_ && *a.ptr_ == *b.ptr_;
    }

private:
    std::shared_ptr<const std::string> ptr_;
};

struct SharedStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    std::size_t operator()(const SharedString& text) const noexcept { return (*this)(text.view()); }
};

class SharedStringPool {
public:
    // The pool's copy of the text, made on first sight.
    [[nodiscard]] SharedString intern(std::string text) {
        if (auto it = texts_.find(std::string_view(text)); it != texts_.end()) return *it;
        return *texts_.insert(SharedString(std::move(text))).first;
    }

private:
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, const SharedString& b) const noexcept { return a == b.view(); }
        bool operator()(const SharedString& a, std::string_view b) const noexcept { return a.view() == b; }
        bool operator()(const SharedString& a, const SharedString& b) const noexcept { return a == b; }
    };
    std::unordered_set<SharedString, SharedStringHash, Equal> texts_;
};

}  // namespace qm

template <>
struct std::hash<qm::SharedString> : qm::SharedStringHash {};
