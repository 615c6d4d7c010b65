#pragma once
// The owning handle of a flowable, and how a flowable tree is torn down.
//
// A flowable is always held as a FlowableBox (std::unique_ptr<Flowable>). Deleting a box never
// recurses once per level of nesting: a box deleted while another flowable is being destroyed on
// the same thread is only queued, and the outermost deletion destroys the queue one flowable at
// a time. So a chain of containers nested 100,000 deep is torn down with a constant stack, and a
// kind needs nothing of its own for it: every FlowableBox it holds (directly, in a vector, in an
// optional, inside a record) is deferred the same way.
//
// Include this header rather than forward-declaring Flowable: the deleter below must be the one
// every translation unit sees for std::unique_ptr<Flowable>.

#include <memory>
#include <type_traits>

namespace qm::layout {
class Flowable;
}  // namespace qm::layout

template <>
struct std::default_delete<qm::layout::Flowable> {
    constexpr default_delete() noexcept = default;
    // Lets a std::unique_ptr<Kind> become a FlowableBox.
    template <typename Kind>
        requires std::is_convertible_v<Kind*, qm::layout::Flowable*>
    default_delete(const std::default_delete<Kind>&) noexcept {}

    // Destroys the flowable, deferring the flowables it owns as described above.
    void operator()(qm::layout::Flowable* flowable) const noexcept;
};

namespace qm::layout {

using FlowableBox = std::unique_ptr<Flowable>;

}  // namespace qm::layout
