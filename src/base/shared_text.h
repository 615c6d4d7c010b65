#pragma once
// SharedText: an immutable text whose copies, and the tails cut from it with `from`, read one
// shared buffer. A paragraph split page after page hands each rest the tail of its text: held as
// a string, every split would copy all the text still to come, and paging through a long
// paragraph would cost the square of its length.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qm {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text)  // NOLINT: a text is built from a string
        : buffer_(std::make_shared<const std::string>(std::move(text))), size_(buffer_->size()) {}
    SharedText(std::string_view text) : SharedText(std::string(text)) {}  // NOLINT
    SharedText(const char* text) : SharedText(std::string(text)) {}      // NOLINT

    std::string_view view() const noexcept {
        return buffer_ ? std::string_view(*buffer_).substr(start_, size_) : std::string_view();
    }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }

    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size_; }
    std::size_t find(char c, std::size_t position = 0) const noexcept { return view().find(c, position); }

    // The text from byte `start` (clamped to the size) to the end, sharing this buffer.
    SharedText from(std::size_t start) const {
        SharedText tail = *this;
        const std::size_t cut = start < size_ ? start : size_;
        tail.start_ += cut;
        tail.size_ -= cut;
        return tail;
    }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char* b) noexcept { return a.view() == std::string_view(b); }

private:
    std::shared_ptr<const std::string> buffer_;
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

}  // namespace qm
