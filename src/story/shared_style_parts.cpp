#include "story/shared_style_parts.h"

#include <cstddef>
#include <utility>

namespace qm::story {

namespace {

// Distinct records one build keeps for sharing; a document with more box styles than this shares
// those it met first.
constexpr std::size_t kSharedContainerRecords = 4096;

SharedStyleParts*& current_parts() {
    thread_local SharedStyleParts* current = nullptr;
    return current;
}

}  // namespace

SharedStyleParts::SharedStyleParts()
    : container_records_(kSharedContainerRecords), enclosing_(std::exchange(current_parts(), this)) {}

SharedStyleParts::~SharedStyleParts() { current_parts() = enclosing_; }

void share_style_parts(layout::ContainerFlowable& container) {
    if (SharedStyleParts* parts = current_parts()) container.share_record(parts->container_records());
}

}  // namespace qm::story
