#include "batch/flow_program_cache.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/spin_wait.h"
#include "html/template_binding.h"

namespace qm::batch {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

NumberRuns split_number_runs(std::string_view fragment) {
    NumberRuns runs;
    bool in_number = false;
    std::size_t piece_start = 0, number_start = 0;
    const std::size_t size = fragment.size();
    for (std::size_t at = 0; at < size;) {
        const char c = fragment[at++];
        const bool continues = is_digit(c) || (in_number && (c == '$' || c == ',' || c == '.'));
        if (continues && !in_number) {
            runs.pieces.push_back(fragment.substr(piece_start, at - 1 - piece_start));
            number_start = at - 1;
        } else if (!continues && in_number) {
            runs.numbers.push_back(fragment.substr(number_start, at - 1 - number_start));
            piece_start = at - 1;
        }
        in_number = continues;
        if (c != '<') continue;
        // A tag holds no number, and a ">" inside a quoted attribute value does not end it: the
        // digits after it are markup.
        while (at < size && fragment[at] != '>') {
            const char t = fragment[at++];
            if (t != '"' && t != '\'') continue;
            while (at < size && fragment[at] != t) ++at;
            if (at < size) ++at;
        }
        if (at < size) ++at;
    }
    if (in_number) {
        runs.numbers.push_back(fragment.substr(number_start));
        piece_start = fragment.size();
    }
    runs.pieces.push_back(fragment.substr(piece_start));
    return runs;
}

std::string fragment_structure(std::string_view fragment) {
    const NumberRuns runs = split_number_runs(fragment);
    std::string out;
    out.reserve(fragment.size() + 1);
    for (std::size_t i = 0; i < runs.pieces.size(); ++i) {
        if (i > 0) out += '#';
        out += runs.pieces[i];
    }
    out += '|';
    return out;
}

namespace {

// A number's marker: a lead digit and its position in six digits, so that runs of markers split
// apart. Texts are learnt from markers of one lead and checked with the other's, so that digits
// of the markup that reach a text are never taken for a marker.
constexpr std::size_t kMarkerDigits = 7;
constexpr std::uint32_t kMaxMarkedNumbers = 1000000;

std::string marker(std::uint32_t lead, std::uint32_t number) { return std::to_string(lead * kMaxMarkedNumbers + number); }

std::vector<std::string_view> html_fragments(const html::HtmlTemplateInstance& instance,
                                             const pdf::SlotColumns& columns, std::size_t row) {
    std::vector<std::string_view> fragments;
    for (const html::TemplateHtmlSlot& slot : instance.html_slots) fragments.emplace_back(columns[slot.slot][row]);
    return fragments;
}

// The HTML texts of the fragments whose numbers are replaced by markers of the lead.
std::optional<ValueList> marked_texts(const html::HtmlTemplateInstance& instance,
                                      const std::vector<std::vector<std::string>>& pieces, std::uint32_t lead) {
    std::vector<std::string> probes;
    std::uint32_t count = 0;
    for (const std::vector<std::string>& slot : pieces) {
        std::string probe;
        for (std::size_t i = 0; i < slot.size(); ++i) {
            if (i > 0) probe += marker(lead, count++);
            probe += slot[i];
        }
        probes.push_back(std::move(probe));
    }
    const std::vector<std::string_view> views(probes.begin(), probes.end());
    auto texts = html::html_fragment_texts(instance, views);
    if (texts.is_err()) return std::nullopt;
    return std::move(texts).value();
}

std::uint32_t marked_number(std::string_view digits) {
    std::uint32_t number = 0;
    for (const char c : digits.substr(1)) number = number * 10 + static_cast<std::uint32_t>(c - '0');
    return number;
}

}  // namespace

std::optional<FragmentTexts> FragmentTexts::learn(const html::HtmlTemplateInstance& instance,
                                                  const pdf::SlotColumns& columns, std::size_t row) {
    if (instance.html_slots.empty()) return std::nullopt;
    FragmentTexts learnt;
    std::size_t count = 0;
    for (const std::string_view fragment : html_fragments(instance, columns, row)) {
        if (fragment.find('&') != std::string_view::npos) return std::nullopt;
        const NumberRuns runs = split_number_runs(fragment);
        count += runs.numbers.size();
        learnt.pieces_.emplace_back(runs.pieces.begin(), runs.pieces.end());
    }
    if (count >= kMaxMarkedNumbers) return std::nullopt;
    const std::optional<ValueList> probed = marked_texts(instance, learnt.pieces_, 1);
    if (!probed) return std::nullopt;
    std::vector<std::uint8_t> used(count, 0);
    for (const std::shared_ptr<const std::string>& text : *probed) {
        std::vector<Part> parts;
        std::string literal;
        for (std::size_t at = 0; at < text->size();) {
            std::size_t end = at;
            while (end < text->size() && is_digit((*text)[end])) ++end;
            if (end == at) {
                literal += (*text)[at++];
                continue;
            }
            if ((end - at) % kMarkerDigits != 0) return std::nullopt;
            for (; at < end; at += kMarkerDigits) {
                const std::string_view digits = std::string_view(*text).substr(at, kMarkerDigits);
                const std::uint32_t number = marked_number(digits);
                if (digits.front() != '1' || number >= count || used[number] != 0) return std::nullopt;
                used[number] = 1;
                if (!literal.empty()) parts.push_back({std::exchange(literal, {}), std::nullopt});
                parts.push_back({{}, number});
            }
        }
        if (!literal.empty()) parts.push_back({std::move(literal), std::nullopt});
        learnt.texts_.push_back(std::move(parts));
    }
    // Markers of the other lead must land where these did, and the record's own numbers must
    // give back the texts its binding gave.
    const std::optional<ValueList> checked = marked_texts(instance, learnt.pieces_, 2);
    std::vector<std::string> second_markers;
    for (std::uint32_t i = 0; i < count; ++i) second_markers.push_back(marker(2, i));
    if (!checked || !learnt.same_texts(*checked, {second_markers.begin(), second_markers.end()})) return std::nullopt;
    const std::optional<std::vector<std::string_view>> own_numbers = learnt.numbers_of(instance, columns, row);
    if (!own_numbers || instance.bound_values.size() < instance.text_slots.size()) return std::nullopt;
    const ValueList own_texts(instance.bound_values.begin() + static_cast<std::ptrdiff_t>(instance.text_slots.size()),
                              instance.bound_values.end());
    if (!learnt.same_texts(own_texts, *own_numbers)) return std::nullopt;
    return learnt;
}

bool FragmentTexts::same_texts(const ValueList& texts, const std::vector<std::string_view>& numbers) const {
    if (texts.size() != texts_.size()) return false;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (*texts[i] != text(i, numbers)) return false;
    return true;
}

std::string FragmentTexts::text(std::size_t index, const std::vector<std::string_view>& numbers) const {
    std::string text;
    for (const Part& part : texts_[index]) text += part.number ? numbers[*part.number] : std::string_view(part.literal);
    return text;
}

std::optional<std::vector<std::string_view>> FragmentTexts::numbers_of(const html::HtmlTemplateInstance& instance,
                                                                       const pdf::SlotColumns& columns,
                                                                       std::size_t row) const {
    const std::vector<std::string_view> fragments = html_fragments(instance, columns, row);
    if (fragments.size() != pieces_.size()) return std::nullopt;
    std::vector<std::string_view> numbers;
    for (std::size_t slot = 0; slot < fragments.size(); ++slot) {
        if (fragments[slot].find('&') != std::string_view::npos) return std::nullopt;
        const NumberRuns runs = split_number_runs(fragments[slot]);
        if (!std::equal(runs.pieces.begin(), runs.pieces.end(), pieces_[slot].begin(), pieces_[slot].end()))
            return std::nullopt;
        numbers.insert(numbers.end(), runs.numbers.begin(), runs.numbers.end());
    }
    return numbers;
}

std::optional<ValueList> FragmentTexts::values(const html::HtmlTemplateInstance& instance,
                                               const pdf::SlotColumns& columns, std::size_t row) const {
    const std::optional<std::vector<std::string_view>> numbers = numbers_of(instance, columns, row);
    if (!numbers || instance.bound_values.size() < instance.text_slots.size()) return std::nullopt;
    ValueList values(instance.bound_values.begin(),
                     instance.bound_values.begin() + static_cast<std::ptrdiff_t>(instance.text_slots.size()));
    values.reserve(values.size() + texts_.size());
    for (std::size_t i = 0; i < texts_.size(); ++i) values.push_back(std::make_shared<const std::string>(text(i, *numbers)));
    return values;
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

FlowProgramCache::KeyEntry::KeyEntry(const FlowPrograms& carried) {
    const std::size_t kept = std::min<std::size_t>(carried.size(), kMaxFlowVariantsPerKey);
    std::copy_n(carried.begin(), kept, variants.begin());
    count.store(static_cast<std::uint32_t>(kept), std::memory_order_relaxed);
}

std::span<const std::shared_ptr<const CompiledFlowProgram>> FlowProgramCache::KeyEntry::published() const {
    return {variants.data(), count.load(std::memory_order_acquire)};
}

FlowProgramCache::FlowProgramCache(const CarriedFlowPrograms& carried) : next_program_id_(carried.next_program_id) {
    for (const auto& [key, programs] : carried.keys) keys_.try_emplace(key, programs);
}

CarriedFlowPrograms FlowProgramCache::carried() const {
    const auto lock = lock_spinning(mutex_);
    CarriedFlowPrograms carried;
    carried.next_program_id = next_program_id_;
    for (const auto& [key, entry] : keys_)
        if (const auto programs = entry.published(); !programs.empty())
            carried.keys.emplace(key, FlowPrograms(programs.begin(), programs.end()));
    return carried;
}

FlowProgramCache::Registration::~Registration() {
    if (entry_ == nullptr) return;
    {
        const auto lock = lock_spinning(cache_.mutex_);
        entry_->pending.erase(row_);
    }
    cache_.changed_.notify_all();
}

std::span<const std::shared_ptr<const CompiledFlowProgram>> FlowProgramCache::Registration::variants_from(
    std::size_t first) const {
    const auto programs = entry_->published();
    return first >= programs.size() ? programs.last(0) : programs.subspan(first);
}

void FlowProgramCache::Registration::wait_turn() {
    auto lock = lock_spinning(cache_.mutex_);
    cache_.changed_.wait(lock, [&] { return *entry_->pending.begin() == row_; });
}

std::shared_ptr<const CompiledFlowProgram> FlowProgramCache::Registration::publish(CompiledFlowProgram program) {
    const auto lock = lock_spinning(cache_.mutex_);
    const std::uint32_t count = entry_->count.load(std::memory_order_relaxed);
    if (count >= kMaxFlowVariantsPerKey) return nullptr;
    program.program_id = cache_.next_program_id_++;
    entry_->variants[count] = std::make_shared<const CompiledFlowProgram>(std::move(program));
    entry_->count.store(count + 1, std::memory_order_release);
    return entry_->variants[count];
}

void FlowProgramCache::wait_for_row(std::unique_lock<std::mutex>& lock, std::uint32_t row) {
    const auto turn_came = [&] { return next_registration_.load(std::memory_order_acquire) == row; };
    if (turn_came()) return;
    lock.unlock();
    (void)spin_while([&] { return !turn_came(); }, kShortSpin);
    lock = lock_spinning(mutex_);
    turn_lanes_[row % kTurnLanes].wait(lock, turn_came);
}

void FlowProgramCache::end_turn(std::uint32_t row) {
    next_registration_.store(row + 1, std::memory_order_release);
    turn_lanes_[(row + 1) % kTurnLanes].notify_all();
}

FlowProgramCache::Registration FlowProgramCache::register_row(std::uint32_t row, const std::string& key) {
    KeyEntry* entry = nullptr;
    {
        auto lock = lock_spinning(mutex_);
        wait_for_row(lock, row);
        auto found = keys_.find(key);
        if (found == keys_.end() && keys_.size() < kMaxFlowKeysPerBatch) found = keys_.try_emplace(key).first;
        if (found != keys_.end()) {
            entry = &found->second;
            entry->pending.insert(row);
        }
        end_turn(row);
    }
    return Registration(*this, row, entry);
}

}  // namespace qm::batch
