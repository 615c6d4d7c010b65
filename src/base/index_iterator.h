#pragma once
// A forward iterator over a list that answers its elements by index (list[i]), for lists
// stitched from several parts that hold no contiguous storage to point into.

#include <cstddef>
#include <iterator>

namespace qm {

template <typename List, typename Value>
class IndexIterator {
public:
    using value_type = Value;
    using reference = const Value&;
    using pointer = const Value*;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    IndexIterator() = default;
    IndexIterator(const List* list, std::size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    IndexIterator& operator++() {
        ++index_;
        return *this;
    }
    IndexIterator operator++(int) {
        IndexIterator old = *this;
        ++index_;
        return old;
    }
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) { return a.index_ == b.index_; }

private:
    const List* list_ = nullptr;
    std::size_t index_ = 0;
};

}  // namespace qm
