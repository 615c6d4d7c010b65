#pragma once
// The children of a block container.
//
// Flowables never change once built, so a container, its copies and its fragments share their
// children instead of copying them. A child list is a run of children shared with other lists
// (a slice of one immutable ChildRun) with a few children of its own before and after it. The
// remainder of a split keeps the uncut end of its parent's run and only adds the child that was
// cut and the out-of-flow children it carries: cutting a long container page by page then costs
// the children each page takes, not the whole remaining story.
//
// A run also keeps what its children answer once and for all (which are out of flow, which are
// running-element markers) and the flow traces of the last layouts that walked it, one per
// content width and child height, from which a later fragment holding the end of the same run
// takes its children's places (container_layout). Several keys are kept because facing pages
// may alternate between two content widths: with one, every page would walk the whole rest.
//
// A run lets go of the children before every slice still held: once the remainders of a long
// container have moved past them, the placed children are freed instead of living to the end of
// pagination.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/index_iterator.h"
#include "base/recent_values.h"
#include "layout/break_hints.h"
#include "layout/flowable_box.h"
#include "layout/footnote_entry.h"

namespace qm::layout {

class Flowable;
struct FlowTrace;

// A child of a container.
using SharedFlowable = std::shared_ptr<const Flowable>;

// Shares a boxed flowable; its teardown stays the one of FlowableBox, iterative at any depth.
inline SharedFlowable share(FlowableBox flowable) { return SharedFlowable(std::move(flowable)); }

// An immutable list of children, shared by every child list that holds a slice of it.
class ChildRun {
public:
    explicit ChildRun(std::vector<SharedFlowable> children);

    std::size_t size() const { return children_.size(); }
    const SharedFlowable& operator[](std::size_t index) const { return children_[index]; }

    // How many children in [first, last) are out of flow, and how many are in-flow
    // running-element markers. The answers of every child are asked once, on first use.
    std::size_t out_of_flow_count(std::size_t first, std::size_t last) const;
    std::size_t in_flow_marker_count(std::size_t first, std::size_t last) const;
    // How many children in [first, last) are positioned out of the flow (not floats).
    std::size_t positioned_count(std::size_t first, std::size_t last) const;
    // The indices of the out-of-flow children in [first, last), ascending.
    std::vector<std::size_t> out_of_flow_indices(std::size_t first, std::size_t last) const;
    // The indices in [first, last) of the children that have footnotes, ascending. Every child
    // is asked for its footnotes once, on first use.
    std::vector<std::size_t> footnote_holders(std::size_t first, std::size_t last) const;
    // The break hints of child `index`, asked of it once: every walk over the run asks each
    // child, and a child measured in a walk that lets go of its layouts may keep no answer.
    BreakHints break_hints(std::size_t index) const;

    // A layout's key: the content width and the height offered to the children, in whole
    // milli-points.
    using LayoutKey = std::pair<std::int64_t, std::int64_t>;
    // How many keys the run keeps answers for.
    static constexpr std::size_t kKeptLayoutKeys = 4;

    // Which of the run children [first, last) a split pins to a copy of their own at the size
    // that a layout at one key gave them, by ascending index: a pure function of the run and
    // that key, kept for the last keys asked.
    struct PinScan {
        std::size_t first = 0;
        std::size_t last = 0;
        std::vector<std::size_t> pinned;
    };
    std::shared_ptr<const PinScan> pin_scan(LayoutKey key) const;
    void keep_pin_scan(LayoutKey key, std::shared_ptr<const PinScan> scan) const;

    // The trace of the last layout at this key that walked this run; null when none did.
    std::shared_ptr<const FlowTrace> flow_trace(LayoutKey key) const;
    void keep_flow_trace(LayoutKey key, std::shared_ptr<const FlowTrace> trace) const;

    // A slice holder keeps the children from `first` on; when the lowest holder lets go, the
    // children before the next one are released. A run nobody holds releases nothing.
    void hold_from(std::size_t first) const;
    void let_go_from(std::size_t first) const;
    // The children before this index are released.
    std::size_t released_count() const;

private:
    // Ascending indices.
    struct Facts {
        std::vector<std::size_t> out_of_flow;
        std::vector<std::size_t> positioned;
        std::vector<std::size_t> in_flow_markers;
    };
    struct Cache {
        std::mutex lock;
        std::shared_ptr<const Facts> facts;
        // Apart from the facts: asking a child for its footnotes may cost a walk of its own.
        std::shared_ptr<const std::vector<std::size_t>> footnote_holders;
        // By child index; empty until a child is asked.
        std::vector<std::optional<BreakHints>> break_hints;
        RecentValues<LayoutKey, std::shared_ptr<const FlowTrace>, kKeptLayoutKeys> traces;
        RecentValues<LayoutKey, std::shared_ptr<const PinScan>, kKeptLayoutKeys> pin_scans;
        // How many holders each first index has.
        std::map<std::size_t, std::size_t> holders;
        std::size_t released = 0;
    };

    // Holds the unreleased children for a scan of all of them; answers the first one.
    std::size_t hold_unreleased() const;

    std::shared_ptr<const Facts> facts() const;
    std::shared_ptr<const std::vector<std::size_t>> footnote_holders() const;

    // Released children are null; only the holders' changes write here, under the cache lock.
    mutable std::vector<SharedFlowable> children_;
    std::unique_ptr<Cache> cache_ = std::make_unique<Cache>();
};

// The children of one container: `before`, then the slice [run_first, run_first + run_count)
// of a shared run, then `after`. A value: changing one list never changes another.
class ChildList {
public:
    using Iterator = IndexIterator<ChildList, SharedFlowable>;

    ChildList() = default;
    // The whole list becomes one new run; a single child stays in the list's own part.
    ChildList(std::vector<SharedFlowable> children);  // NOLINT: implicit by design
    ChildList(std::vector<SharedFlowable> before, std::shared_ptr<const ChildRun> run, std::size_t run_first,
              std::size_t run_count, std::vector<SharedFlowable> after);
    // A list holds its slice of the run while it lives.
    ChildList(const ChildList& other);
    ChildList(ChildList&& other) noexcept = default;
    ChildList& operator=(const ChildList& other);
    ChildList& operator=(ChildList&& other) noexcept;
    ~ChildList();

    std::size_t size() const { return before_.size() + run_count_ + after_.size(); }
    bool empty() const { return size() == 0; }
    const SharedFlowable& operator[](std::size_t index) const;
    const SharedFlowable& front() const { return (*this)[0]; }
    const SharedFlowable& back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    void push_back(SharedFlowable child) { after_.push_back(std::move(child)); }
    // Appends another list; the run of `other` stays shared unless this list has one already.
    void append(ChildList other);
    void clear();

    // The children from index `first` on, still sharing the run.
    [[nodiscard]] ChildList from(std::size_t first) const;
    // The in-flow children and floats from index `from` on, still sharing the run (a run slice
    // that holds positioned children is copied without them, once, into a run of its own).
    [[nodiscard]] ChildList flow_from(std::size_t from) const;
    // The indices of the out-of-flow children, ascending.
    [[nodiscard]] std::vector<std::size_t> out_of_flow_indices() const;
    // The in-flow children that are not running-element markers.
    [[nodiscard]] std::size_t in_flow_non_marker_count() const;
    // The footnotes of the children, child after child; each child that has some is asked once.
    [[nodiscard]] std::vector<FootnoteEntry> footnotes() const;
    // The break hints of child `index`, through the run's when the run holds it.
    [[nodiscard]] BreakHints break_hints_of(std::size_t index) const;
    // The first child that has footnotes, and its first footnote; each child before it is asked
    // once.
    struct FirstFootnote {
        std::size_t child = 0;
        FootnoteEntry entry;
    };
    [[nodiscard]] std::optional<FirstFootnote> first_footnote() const;

    // Where the shared run lies: it holds the children [before_count(), before_count() +
    // run_count()) of this list.
    const ChildRun* run() const { return run_.get(); }
    std::size_t before_count() const { return before_.size(); }
    std::size_t run_first() const { return run_first_; }
    std::size_t run_count() const { return run_count_; }

private:
    std::vector<SharedFlowable> before_;
    std::shared_ptr<const ChildRun> run_;
    std::size_t run_first_ = 0;
    std::size_t run_count_ = 0;
    std::vector<SharedFlowable> after_;
};

}  // namespace qm::layout
