#include "css/element_info.h"

#include <utility>

#include "base/panic.h"

namespace qm::css {

ElementInfoList::ElementInfoList(std::vector<ElementInfo> records) {
    if (records.empty()) return;
    storage_ = std::make_shared<std::vector<ElementInfo>>(std::move(records));
    data_ = storage_->data();
    size_ = storage_->size();
}

ElementInfoList::ElementInfoList(std::initializer_list<ElementInfo> records)
    : ElementInfoList(std::vector<ElementInfo>(records)) {}

ElementInfoList ElementInfoList::slice(std::size_t from, std::size_t to) const {
    QM_VERIFY(from <= to && to <= size_);
    ElementInfoList out;
    if (from == to) return out;
    out.storage_ = storage_;
    out.data_ = data_ + from;
    out.size_ = to - from;
    return out;
}

std::shared_ptr<std::vector<ElementInfo>> ElementInfoList::take_storage() {
    data_ = nullptr;
    size_ = 0;
    return std::exchange(storage_, nullptr);
}

ElementInfo::~ElementInfo() {
    if (preceding_siblings.empty() && following_siblings.empty() && children.empty()) return;
    // Flatten the tree onto a heap stack so each record dies with empty lists. Storage that
    // another record still holds only loses a reference here.
    std::vector<std::shared_ptr<std::vector<ElementInfo>>> owned;
    auto release_lists = [&owned](ElementInfo& record) {
        for (ElementInfoList* list : {&record.preceding_siblings, &record.following_siblings, &record.children}) {
            std::shared_ptr<std::vector<ElementInfo>> storage = list->take_storage();
            if (storage && storage.use_count() == 1) owned.push_back(std::move(storage));
        }
    };
    release_lists(*this);
    while (!owned.empty()) {
        const std::shared_ptr<std::vector<ElementInfo>> storage = std::move(owned.back());
        owned.pop_back();
        for (ElementInfo& record : *storage) release_lists(record);
    }
}

}  // namespace qm::css
