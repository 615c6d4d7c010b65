#include "layout/container_children.h"

#include <algorithm>
#include <utility>

#include "base/lazy_shared.h"
#include "base/panic.h"
#include "layout/flowable.h"

namespace qm::layout {

namespace {

// How many of the ascending indices lie in [first, last).
std::size_t count_between(const std::vector<std::size_t>& indices, std::size_t first, std::size_t last) {
    const auto low = std::lower_bound(indices.begin(), indices.end(), first);
    const auto high = std::lower_bound(low, indices.end(), last);
    return static_cast<std::size_t>(high - low);
}

// The answer kept for the key, null when there is none.
template <typename Value, typename Kept>
Value kept_at(std::mutex& lock, const Kept& kept, ChildRun::LayoutKey key) {
    std::lock_guard<std::mutex> guard(lock);
    const Value* found = kept.find(key);
    return found ? *found : nullptr;
}

}  // namespace

ChildRun::ChildRun(std::vector<SharedFlowable> children) : children_(std::move(children)) {}

std::shared_ptr<const ChildRun::Facts> ChildRun::facts() const {
    {
        std::lock_guard<std::mutex> guard(cache_->lock);
        if (cache_->facts) return cache_->facts;
    }
    // Asked without the lock: a child may take its own cache's lock to answer. Released
    // children are asked about by no holder, so they need no answer.
    auto facts = std::make_shared<Facts>();
    const std::size_t first = hold_unreleased();
    for (std::size_t i = first; i < children_.size(); ++i) {
        if (children_[i]->is_out_of_flow()) {
            facts->out_of_flow.push_back(i);
            if (children_[i]->is_positioned()) facts->positioned.push_back(i);
        } else if (children_[i]->is_running_element_marker()) {
            facts->in_flow_markers.push_back(i);
        }
    }
    let_go_from(first);
    std::lock_guard<std::mutex> guard(cache_->lock);
    cache_->facts = std::move(facts);
    return cache_->facts;
}

std::size_t ChildRun::out_of_flow_count(std::size_t first, std::size_t last) const {
    return count_between(facts()->out_of_flow, first, last);
}

std::size_t ChildRun::positioned_count(std::size_t first, std::size_t last) const {
    return count_between(facts()->positioned, first, last);
}

std::size_t ChildRun::in_flow_marker_count(std::size_t first, std::size_t last) const {
    return count_between(facts()->in_flow_markers, first, last);
}

std::vector<std::size_t> ChildRun::out_of_flow_indices(std::size_t first, std::size_t last) const {
    const std::shared_ptr<const Facts> known = facts();
    const auto low = std::lower_bound(known->out_of_flow.begin(), known->out_of_flow.end(), first);
    const auto high = std::lower_bound(low, known->out_of_flow.end(), last);
    return std::vector<std::size_t>(low, high);
}

std::shared_ptr<const std::vector<std::size_t>> ChildRun::footnote_holders() const {
    {
        std::lock_guard<std::mutex> guard(cache_->lock);
        if (cache_->footnote_holders) return cache_->footnote_holders;
    }
    auto holders = std::make_shared<std::vector<std::size_t>>();
    const std::size_t first = hold_unreleased();
    for (std::size_t i = first; i < children_.size(); ++i) {
        // Each child is asked once here: what its answer cached goes with the answer.
        const TransientCaches child_caches;
        if (!children_[i]->footnotes().empty()) holders->push_back(i);
    }
    let_go_from(first);
    std::lock_guard<std::mutex> guard(cache_->lock);
    cache_->footnote_holders = std::move(holders);
    return cache_->footnote_holders;
}

BreakHints ChildRun::break_hints(std::size_t index) const {
    {
        std::lock_guard<std::mutex> guard(cache_->lock);
        if (index < cache_->break_hints.size() && cache_->break_hints[index]) return *cache_->break_hints[index];
    }
    // Asked without the lock, like the facts.
    const BreakHints hints = children_[index]->break_hints();
    std::lock_guard<std::mutex> guard(cache_->lock);
    if (cache_->break_hints.empty()) cache_->break_hints.resize(children_.size());
    cache_->break_hints[index] = hints;
    return hints;
}

std::vector<std::size_t> ChildRun::footnote_holders(std::size_t first, std::size_t last) const {
    const std::shared_ptr<const std::vector<std::size_t>> holders = footnote_holders();
    const auto low = std::lower_bound(holders->begin(), holders->end(), first);
    const auto high = std::lower_bound(low, holders->end(), last);
    return std::vector<std::size_t>(low, high);
}

std::shared_ptr<const ChildRun::PinScan> ChildRun::pin_scan(LayoutKey key) const {
    return kept_at<std::shared_ptr<const PinScan>>(cache_->lock, cache_->pin_scans, key);
}

void ChildRun::keep_pin_scan(LayoutKey key, std::shared_ptr<const PinScan> scan) const {
    std::lock_guard<std::mutex> guard(cache_->lock);
    cache_->pin_scans.insert(key, std::move(scan));
}

std::shared_ptr<const FlowTrace> ChildRun::flow_trace(LayoutKey key) const {
    return kept_at<std::shared_ptr<const FlowTrace>>(cache_->lock, cache_->traces, key);
}

void ChildRun::keep_flow_trace(LayoutKey key, std::shared_ptr<const FlowTrace> trace) const {
    std::lock_guard<std::mutex> guard(cache_->lock);
    cache_->traces.insert(key, std::move(trace));
}

void ChildRun::hold_from(std::size_t first) const {
    std::lock_guard<std::mutex> guard(cache_->lock);
    QM_ASSERT(first >= cache_->released);
    ++cache_->holders[first];
}

std::size_t ChildRun::hold_unreleased() const {
    std::lock_guard<std::mutex> guard(cache_->lock);
    ++cache_->holders[cache_->released];
    return cache_->released;
}

void ChildRun::let_go_from(std::size_t first) const {
    std::vector<SharedFlowable> released;
    {
        std::lock_guard<std::mutex> guard(cache_->lock);
        auto& holders = cache_->holders;
        const auto it = holders.find(first);
        if (it == holders.end() || --it->second > 0) return;
        const bool was_lowest = it == holders.begin();
        holders.erase(it);
        if (!was_lowest || holders.empty()) return;
        const std::size_t end = holders.begin()->first;
        for (std::size_t i = cache_->released; i < end; ++i) released.push_back(std::move(children_[i]));
        cache_->released = end;
    }
    // Torn down without the lock: a child's teardown may reach other runs.
}

std::size_t ChildRun::released_count() const {
    std::lock_guard<std::mutex> guard(cache_->lock);
    return cache_->released;
}

ChildList::ChildList(std::vector<SharedFlowable> children) {
    // A lone child is held by the list itself: a run pays for its answers and traces only where
    // remainders share several children, and most boxes hold one.
    if (children.size() <= 1) {
        before_ = std::move(children);
        return;
    }
    run_count_ = children.size();
    run_ = std::make_shared<const ChildRun>(std::move(children));
    run_->hold_from(0);
}

ChildList::ChildList(std::vector<SharedFlowable> before, std::shared_ptr<const ChildRun> run, std::size_t run_first,
                     std::size_t run_count, std::vector<SharedFlowable> after)
    : before_(std::move(before)), after_(std::move(after)) {
    if (run && run_count > 0) {
        run_ = std::move(run);
        run_first_ = run_first;
        run_count_ = run_count;
        run_->hold_from(run_first_);
    }
}

ChildList::ChildList(const ChildList& other)
    : before_(other.before_),
      run_(other.run_),
      run_first_(other.run_first_),
      run_count_(other.run_count_),
      after_(other.after_) {
    if (run_) run_->hold_from(run_first_);
}

ChildList& ChildList::operator=(const ChildList& other) {
    if (this != &other) *this = ChildList(other);
    return *this;
}

ChildList& ChildList::operator=(ChildList&& other) noexcept {
    if (this == &other) return *this;
    if (run_) run_->let_go_from(run_first_);
    before_ = std::move(other.before_);
    run_ = std::move(other.run_);
    run_first_ = other.run_first_;
    run_count_ = other.run_count_;
    after_ = std::move(other.after_);
    return *this;
}

ChildList::~ChildList() {
    if (run_) run_->let_go_from(run_first_);
}

const SharedFlowable& ChildList::operator[](std::size_t index) const {
    if (index < before_.size()) return before_[index];
    index -= before_.size();
    if (index < run_count_) return (*run_)[run_first_ + index];
    return after_[index - run_count_];
}

void ChildList::append(ChildList other) {
    if (run_ || !other.run_) {
        for (const SharedFlowable& child : other) after_.push_back(child);
        return;
    }
    // This list has no run: all its children go before the other's.
    for (SharedFlowable& child : after_) before_.push_back(std::move(child));
    for (SharedFlowable& child : other.before_) before_.push_back(std::move(child));
    after_ = std::move(other.after_);
    run_ = std::move(other.run_);
    run_first_ = other.run_first_;
    run_count_ = other.run_count_;
}

void ChildList::clear() { *this = ChildList(); }

ChildList ChildList::from(std::size_t first) const {
    std::vector<SharedFlowable> before(before_.begin() + static_cast<std::ptrdiff_t>(std::min(first, before_.size())),
                                       before_.end());
    const std::size_t past_before = first > before_.size() ? first - before_.size() : 0;
    const std::size_t skipped_run = std::min(past_before, run_count_);
    const std::size_t past_run = past_before - skipped_run;
    std::vector<SharedFlowable> after(after_.begin() + static_cast<std::ptrdiff_t>(std::min(past_run, after_.size())),
                                      after_.end());
    return ChildList(std::move(before), run_, run_first_ + skipped_run, run_count_ - skipped_run, std::move(after));
}

ChildList ChildList::flow_from(std::size_t from) const {
    const auto in_flow = [](const Flowable& child) { return !child.is_out_of_flow() || !child.is_positioned(); };
    const auto in_flow_of = [&](const std::vector<SharedFlowable>& children, std::size_t first) {
        std::vector<SharedFlowable> kept;
        for (std::size_t i = first; i < children.size(); ++i) {
            if (in_flow(*children[i])) kept.push_back(children[i]);
        }
        return kept;
    };
    std::vector<SharedFlowable> before = in_flow_of(before_, std::min(from, before_.size()));
    const std::size_t past_before = from > before_.size() ? from - before_.size() : 0;
    std::vector<SharedFlowable> after = in_flow_of(after_, past_before > run_count_ ? past_before - run_count_ : 0);
    if (past_before >= run_count_) return ChildList(std::move(before), nullptr, 0, 0, std::move(after));

    const std::size_t first = run_first_ + past_before;
    const std::size_t last = run_first_ + run_count_;
    if (run_->positioned_count(first, last) == 0) {
        return ChildList(std::move(before), run_, first, last - first, std::move(after));
    }
    std::vector<SharedFlowable> compacted;
    for (std::size_t i = first; i < last; ++i) {
        if (in_flow(*(*run_)[i])) compacted.push_back((*run_)[i]);
    }
    const std::size_t count = compacted.size();
    return ChildList(std::move(before), std::make_shared<const ChildRun>(std::move(compacted)), 0, count,
                     std::move(after));
}

std::vector<std::size_t> ChildList::out_of_flow_indices() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < before_.size(); ++i) {
        if (before_[i]->is_out_of_flow()) out.push_back(i);
    }
    if (run_) {
        for (std::size_t index : run_->out_of_flow_indices(run_first_, run_first_ + run_count_)) {
            out.push_back(before_.size() + (index - run_first_));
        }
    }
    for (std::size_t i = 0; i < after_.size(); ++i) {
        if (after_[i]->is_out_of_flow()) out.push_back(before_.size() + run_count_ + i);
    }
    return out;
}

std::size_t ChildList::in_flow_non_marker_count() const {
    const auto count_own = [](const std::vector<SharedFlowable>& children) {
        std::size_t count = 0;
        for (const SharedFlowable& child : children) {
            if (!child->is_out_of_flow() && !child->is_running_element_marker()) ++count;
        }
        return count;
    };
    std::size_t count = count_own(before_) + count_own(after_);
    if (run_) {
        const std::size_t last = run_first_ + run_count_;
        count += run_count_ - run_->out_of_flow_count(run_first_, last) - run_->in_flow_marker_count(run_first_, last);
    }
    return count;
}

std::vector<FootnoteEntry> ChildList::footnotes() const {
    std::vector<FootnoteEntry> entries;
    const auto take = [&entries](const Flowable& child) {
        for (FootnoteEntry& entry : child.footnotes()) entries.push_back(std::move(entry));
    };
    for (const SharedFlowable& child : before_) take(*child);
    if (run_) {
        for (std::size_t index : run_->footnote_holders(run_first_, run_first_ + run_count_)) take(*(*run_)[index]);
    }
    for (const SharedFlowable& child : after_) take(*child);
    return entries;
}

BreakHints ChildList::break_hints_of(std::size_t index) const {
    const std::size_t in_run = index - before_.size();
    if (index >= before_.size() && in_run < run_count_) return run_->break_hints(run_first_ + in_run);
    return (*this)[index]->break_hints();
}

std::optional<ChildList::FirstFootnote> ChildList::first_footnote() const {
    for (std::size_t i = 0; i < before_.size(); ++i)
        if (std::optional<FootnoteEntry> entry = before_[i]->first_footnote()) return FirstFootnote{i, std::move(*entry)};
    if (run_) {
        const std::vector<std::size_t> holders = run_->footnote_holders(run_first_, run_first_ + run_count_);
        if (!holders.empty())
            if (std::optional<FootnoteEntry> entry = (*run_)[holders.front()]->first_footnote())
                return FirstFootnote{before_.size() + (holders.front() - run_first_), std::move(*entry)};
    }
    for (std::size_t i = 0; i < after_.size(); ++i)
        if (std::optional<FootnoteEntry> entry = after_[i]->first_footnote())
            return FirstFootnote{before_.size() + run_count_ + i, std::move(*entry)};
    return std::nullopt;
}

}  // namespace qm::layout
