#include "layout/flex/flex_items.h"

#include <algorithm>

#include "base/panic.h"

namespace qm::layout {

FlexItem FlexItem::with_child(FlowableBox other) const {
    FlexItem item = *this;
    item.child = share(std::move(other));
    return item;
}

const FlexItem& FlexItems::Iterator::operator*() const {
    const Run& run = items_->runs_[run_];
    return run.list->items[at_];
}

FlexItems::Iterator& FlexItems::Iterator::operator++() {
    if (++at_ == items_->runs_[run_].end) {
        ++run_;
        at_ = run_ < items_->runs_.size() ? items_->runs_[run_].begin : 0;
    }
    return *this;
}

FlexItems::FlexItems(std::vector<FlexItem> items) {
    const std::size_t n = items.size();
    auto list = std::make_shared<List>();
    list->items = std::move(items);
    append(Run{std::move(list), 0, n});
}

const FlexItem& FlexItems::operator[](std::size_t i) const {
    QM_VERIFY(i < size_);
    for (const Run& run : runs_) {
        const std::size_t length = run.end - run.begin;
        if (i < length) return run.list->items[run.begin + i];
        i -= length;
    }
    QM_PANIC("flex item index past its runs");
}

void FlexItems::append(const Run& run) {
    if (run.begin == run.end) return;
    size_ += run.end - run.begin;
    if (!runs_.empty() && runs_.back().list == run.list && runs_.back().end == run.begin) {
        runs_.back().end = run.end;
        return;
    }
    runs_.push_back(run);
}

FlexItems FlexItems::slice(std::size_t from, std::size_t to) const {
    QM_VERIFY(from <= to && to <= size_);
    FlexItems out;
    std::size_t start = 0;
    for (const Run& run : runs_) {
        const std::size_t length = run.end - run.begin;
        const std::size_t lo = std::max(from, start);
        const std::size_t hi = std::min(to, start + length);
        if (lo < hi) out.append(Run{run.list, run.begin + (lo - start), run.begin + (hi - start)});
        start += length;
    }
    return out;
}

FlexItems FlexItems::followed_by(const FlexItems& more) const {
    FlexItems out = *this;
    for (const Run& run : more.runs_) out.append(run);
    return out;
}

FlexItem& FlexItems::edit(std::size_t i) {
    QM_VERIFY(i < size_);
    const bool sole = runs_.size() == 1 && runs_.front().list.use_count() == 1 && runs_.front().begin == 0 &&
                      runs_.front().end == runs_.front().list->items.size();
    // A sole list may have found its holders already; the changed item may no longer be one.
    *this = FlexItems(sole ? std::move(runs_.front().list->items) : std::vector<FlexItem>(begin(), end()));
    return runs_.front().list->items[i];
}

std::vector<const FlexItem*> FlexItems::footnote_holders() const {
    std::vector<const FlexItem*> holders;
    for (const Run& run : runs_) {
        List& list = *run.list;
        std::call_once(list.holders_found, [&list] {
            for (std::size_t k = 0; k < list.items.size(); ++k) {
                if (!list.items[k].child->footnotes().empty()) list.holders.push_back(k);
            }
        });
        const auto first = std::ranges::lower_bound(list.holders, run.begin);
        for (auto at = first; at != list.holders.end() && *at < run.end; ++at) holders.push_back(&list.items[*at]);
    }
    return holders;
}

}  // namespace qm::layout
