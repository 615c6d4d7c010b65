#include "layout/flowable_list.h"

#include "layout/flowable.h"

namespace qm::layout {

std::vector<FlowableBox> clone_flowable_list(const std::vector<FlowableBox>& flowables) {
    std::vector<FlowableBox> copies;
    copies.reserve(flowables.size());
    for (const FlowableBox& flowable : flowables) copies.push_back(flowable->clone_box());
    return copies;
}

}  // namespace qm::layout
