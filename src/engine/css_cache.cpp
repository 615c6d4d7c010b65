#include "engine/css_cache.h"

#include <exception>

namespace qm::engine {

CssCache::Guard::Guard(const CssCache& cache)
    : cache_(cache), lock_(cache.mutex_), exceptions_at_lock_(std::uncaught_exceptions()) {}

CssCache::Guard::~Guard() {
    if (std::uncaught_exceptions() > exceptions_at_lock_) cache_.poisoned_ = true;
}

CssCache::Found CssCache::lookup(std::string_view css) const {
    Guard guard(*this);
    if (poisoned_) return {Lookup::Bypassed, nullptr};
    const auto found = entries_.find(css);
    if (found == entries_.end()) return {Lookup::Miss, nullptr};
    return {Lookup::Hit, found->second};
}

CssCache::Value CssCache::insert(std::string_view css, Value value) {
    Guard guard(*this);
    if (poisoned_) return nullptr;
    if (const auto found = entries_.find(css); found != entries_.end()) return found->second;
    insertion_order_.emplace_back(css);
    entries_.emplace(std::string(css), value);
    while (entries_.size() > kCssCacheCapacity) {
        entries_.erase(insertion_order_.front());
        insertion_order_.pop_front();
    }
    return value;
}

bool CssCache::poisoned() const {
    Guard guard(*this);
    return poisoned_;
}

std::size_t CssCache::size() const {
    Guard guard(*this);
    return entries_.size();
}

}  // namespace qm::engine
