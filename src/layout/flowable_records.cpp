#include "layout/flowable_records.h"

#include "canvas/debug_text.h"
#include "canvas/display_list.h"

namespace qm::layout {

std::string debug_text(const WrapSize& size) {
    return canvas::debug_text(canvas::Size{size.width, size.height});
}

}  // namespace qm::layout
