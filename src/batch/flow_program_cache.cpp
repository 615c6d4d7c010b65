#include "batch/flow_program_cache.h"

#include <utility>

namespace qm::batch {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string fragment_structure(std::string_view fragment) {
    std::string out;
    out.reserve(fragment.size() + 1);
    bool in_tag = false, pending_number = false;
    for (const char c : fragment) {
        if (c == '<') {
            if (pending_number) out += '#';
            pending_number = false;
            out += c;
            in_tag = true;
        } else if (in_tag) {
            out += c;
            if (c == '>') in_tag = false;
        } else if (is_digit(c) || (pending_number && (c == '$' || c == ',' || c == '.'))) {
            pending_number = true;
        } else {
            if (pending_number) out += '#';
            pending_number = false;
            out += c;
        }
    }
    if (pending_number) out += '#';
    out += '|';
    return out;
}

std::string flow_program_key(const html::HtmlTemplateInstance& instance, const pdf::SlotColumns& columns,
                             std::size_t row) {
    std::string key;
    for (const html::TemplateHtmlSlot& slot : instance.html_slots) {
        key += std::to_string(slot.slot) + ':' + std::to_string(slot.name.size()) + ':' + slot.name;
        key += fragment_structure(columns[slot.slot][row]);
        key += ':';
    }
    return key;
}

FlowProgramCache::FlowProgramCache(const CarriedFlowPrograms& carried) : next_program_id_(carried.next_program_id) {
    for (const auto& [key, programs] : carried.keys) keys_.emplace(key, KeyEntry{programs, {}});
}

CarriedFlowPrograms FlowProgramCache::carried() const {
    const std::lock_guard lock(mutex_);
    CarriedFlowPrograms carried;
    carried.next_program_id = next_program_id_;
    for (const auto& [key, entry] : keys_)
        if (!entry.variants.empty()) carried.keys.emplace(key, entry.variants);
    return carried;
}

FlowProgramCache::Registration::~Registration() {
    if (entry_ == nullptr) return;
    {
        const std::lock_guard lock(cache_.mutex_);
        entry_->pending.erase(row_);
    }
    cache_.changed_.notify_all();
}

FlowProgramCache::Programs FlowProgramCache::Registration::variants_from(std::size_t first) const {
    const std::lock_guard lock(cache_.mutex_);
    if (first >= entry_->variants.size()) return {};
    return Programs(entry_->variants.begin() + static_cast<std::ptrdiff_t>(first), entry_->variants.end());
}

void FlowProgramCache::Registration::wait_turn() {
    std::unique_lock lock(cache_.mutex_);
    cache_.changed_.wait(lock, [&] { return *entry_->pending.begin() == row_; });
}

std::shared_ptr<const CompiledFlowProgram> FlowProgramCache::Registration::publish(CompiledFlowProgram program) {
    const std::lock_guard lock(cache_.mutex_);
    if (entry_->variants.size() >= kMaxFlowVariantsPerKey) return nullptr;
    program.program_id = cache_.next_program_id_++;
    entry_->variants.push_back(std::make_shared<const CompiledFlowProgram>(std::move(program)));
    return entry_->variants.back();
}

void FlowProgramCache::wait_for_row(std::unique_lock<std::mutex>& lock, std::uint32_t row) {
    turn_lanes_[row % kTurnLanes].wait(lock, [&] { return next_registration_ == row; });
}

void FlowProgramCache::end_turn(std::uint32_t row) {
    next_registration_ = row + 1;
    turn_lanes_[next_registration_ % kTurnLanes].notify_all();
}

FlowProgramCache::Registration FlowProgramCache::register_row(std::uint32_t row, const std::string& key) {
    KeyEntry* entry = nullptr;
    {
        std::unique_lock lock(mutex_);
        wait_for_row(lock, row);
        auto found = keys_.find(key);
        if (found == keys_.end() && keys_.size() < kMaxFlowKeysPerBatch) found = keys_.emplace(key, KeyEntry{}).first;
        if (found != keys_.end()) {
            entry = &found->second;
            entry->pending.insert(row);
        }
        end_turn(row);
    }
    return Registration(*this, row, entry);
}

void FlowProgramCache::pass_row(std::uint32_t row) {
    std::unique_lock lock(mutex_);
    wait_for_row(lock, row);
    end_turn(row);
}

}  // namespace qm::batch
