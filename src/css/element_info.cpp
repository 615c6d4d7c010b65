#include "css/element_info.h"

#include <utility>

namespace qm::css {

namespace {

void move_relatives(ElementInfo& from, std::vector<ElementInfo>& stack) {
    for (auto* list : {&from.preceding_siblings, &from.following_siblings, &from.children}) {
        for (auto& record : *list) stack.push_back(std::move(record));
        list->clear();
    }
}

bool has_relatives(const ElementInfo& info) {
    return !info.preceding_siblings.empty() || !info.following_siblings.empty() || !info.children.empty();
}

}  // namespace

ElementInfo::~ElementInfo() {
    if (!has_relatives(*this)) return;
    // Flatten the tree onto a heap stack so each record dies with empty lists.
    std::vector<ElementInfo> stack;
    move_relatives(*this, stack);
    while (!stack.empty()) {
        ElementInfo record = std::move(stack.back());
        stack.pop_back();
        move_relatives(record, stack);
    }
}

}  // namespace qm::css
