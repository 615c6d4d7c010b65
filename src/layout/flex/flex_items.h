#pragma once
// The items of a flex container. A container shares its item lists with its copies and with the
// fragments a split makes of it: a fragment takes a slice of the lists instead of a copy, so
// paginating a long container costs no copy of its remaining items on each page.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "css/value_types.h"
#include "layout/container_children.h"
#include "layout/flowable.h"

namespace qm::layout {

using css::CssLength;

// Alignment codes of align_items, justify_items, align_self and justify_self.
enum FlexAlign : std::uint8_t {
    kAlignStart = 0,
    kAlignEnd = 1,
    kAlignCenter = 2,
    kAlignStretch = 3,
    kAlignBaseline = 4,
    kAlignLastBaseline = 5,
    // Per item only: use the container's value.
    kAlignAuto = 255,
};

// Copies of an item, and the fragments of a split, share its child: flowables never change once
// built.
struct FlexItem {
    std::optional<CssLength> basis;
    SharedFlowable child;
    // Never negative; in grid mode `grow` is the column track's fr factor.
    float grow = 0.0f;
    float shrink = 0.0f;
    // Paint order (the z-index the builder passes); positions never depend on it.
    std::int32_t order = 0;
    std::uint8_t align_self = kAlignAuto;
    // Inline-axis alignment in its grid slot.
    std::uint8_t justify_self = kAlignAuto;
    // Where the item's element stands among its siblings in the document, which `order` and grid
    // placement may not follow; none for a grid's empty slot.
    std::optional<std::uint32_t> document_position;

    // The item's fields around another child.
    FlexItem with_child(FlowableBox other) const;
};

// A sequence of items read as one list: runs of shared item lists. Slices and joins never copy
// an item; changing one copies the lists first unless this sequence holds them alone.
class FlexItems {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FlexItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const FlexItem*;
        using reference = const FlexItem&;

        Iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.run_ == b.run_ && a.at_ == b.at_; }

    private:
        friend class FlexItems;
        Iterator(const FlexItems* items, std::size_t run, std::size_t at) : items_(items), run_(run), at_(at) {}
        const FlexItems* items_ = nullptr;
        std::size_t run_ = 0;
        std::size_t at_ = 0;
    };

    FlexItems() = default;
    FlexItems(std::vector<FlexItem> items);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const FlexItem& operator[](std::size_t i) const;
    const FlexItem& front() const { return (*this)[0]; }
    Iterator begin() const { return Iterator(this, 0, runs_.empty() ? 0 : runs_.front().begin); }
    Iterator end() const { return Iterator(this, runs_.size(), 0); }

    // Items [from, to).
    FlexItems slice(std::size_t from, std::size_t to) const;
    // These items followed by `more`.
    FlexItems followed_by(const FlexItems& more) const;
    // Item i, to change.
    FlexItem& edit(std::size_t i);
    // The items whose children call footnotes, in order. Each shared list finds its own once, so
    // the fragments of a long container do not ask every item they hold again on every page.
    std::vector<const FlexItem*> footnote_holders() const;

private:
    struct List {
        std::vector<FlexItem> items;
        std::once_flag holders_found;
        // Indices into items.
        std::vector<std::size_t> holders;
    };
    struct Run {
        std::shared_ptr<List> list;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    void append(const Run& run);

    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

}  // namespace qm::layout
