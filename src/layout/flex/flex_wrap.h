#pragma once
// The wrap of a flex container: its content height, plus one page height for every forced page
// break between two boxes stacked inside it, which its split will consume.

#include "layout/flex/flex_flowable.h"

namespace qm::layout {

WrapSize flex_wrap(const FlexFlowable& flex, Pt avail_w, Pt avail_h);

}  // namespace qm::layout
