#pragma once
// SharedStyleParts: while a story is built, alike boxes share their style parts. The items of a
// long list or the blocks of a long article mostly have the same box style, so each container
// boxed during the build gives its record to one table, which hands back the storage of an equal
// record made earlier. The table lives as long as the build on its thread; boxes made outside a
// build keep their own parts.

#include "layout/container_flowable.h"

namespace qm::story {

class SharedStyleParts {
public:
    SharedStyleParts();
    ~SharedStyleParts();
    SharedStyleParts(const SharedStyleParts&) = delete;
    SharedStyleParts& operator=(const SharedStyleParts&) = delete;

    layout::ContainerRecordInterner& container_records() { return container_records_; }

private:
    layout::ContainerRecordInterner container_records_;
    // The build this one is nested in, if any, made current again at the end.
    SharedStyleParts* enclosing_;
};

// Shares the container's record with an equal one of the build running on this thread. Call it
// once the container's style fields are set: a later write clones the record again.
void share_style_parts(layout::ContainerFlowable& container);

}  // namespace qm::story
