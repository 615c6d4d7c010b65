#pragma once
// The flow programs of one reflow batch, keyed by the structure of each record's bound HTML.
// Records register in record order and a record compiles a program only once every earlier
// record of its key is done, so which program draws a record never depends on the number of
// workers or their timing: it is the one a single worker taking the records in order would use.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/text_constraints.h"
#include "html/html_template.h"
#include "pdf/binding_plan.h"

namespace qm::batch {

inline constexpr std::uint32_t kMaxFlowKeysPerBatch = 128;
inline constexpr std::uint32_t kMaxFlowVariantsPerKey = 8;

// A fragment cut at its numbers: the runs of digits (with the "$", "," and "." inside them)
// outside tags, and the pieces before, between and after them (one more than the numbers).
struct NumberRuns {
    std::vector<std::string_view> pieces;
    std::vector<std::string_view> numbers;
};
[[nodiscard]] NumberRuns split_number_runs(std::string_view fragment);

// The fragment's pieces joined by "#", closed by "|": the shape of a fragment whose numbers may
// change.
[[nodiscard]] std::string fragment_structure(std::string_view fragment);

// How the texts of a program's HTML slots follow from the numbers of their fragments, so that a
// record whose fragments differ from the program's in their numbers alone gets the values the
// binding would give it without parsing them. Learnt by parsing the program's fragments once with
// every number replaced by a marker of its own.
class FragmentTexts {
public:
    // Nothing when a fragment holds a character reference (it may spell a number), or the texts
    // hold digits no marker explains, or the markers do not give back the record's own texts.
    [[nodiscard]] static std::optional<FragmentTexts> learn(const html::HtmlTemplateInstance& instance,
                                                            const pdf::SlotColumns& columns, std::size_t row);
    // The values of the row: those bound to the instance's text slots, then the HTML texts;
    // nothing when a fragment differs from the learnt ones in more than its numbers.
    [[nodiscard]] std::optional<ValueList> values(const html::HtmlTemplateInstance& instance,
                                                  const pdf::SlotColumns& columns, std::size_t row) const;

private:
    // A text's part: the literal, or the number of that position among the fragments' numbers.
    struct Part {
        std::string literal;
        std::optional<std::uint32_t> number;
    };
    [[nodiscard]] std::optional<std::vector<std::string_view>> numbers_of(const html::HtmlTemplateInstance& instance,
                                                                          const pdf::SlotColumns& columns,
                                                                          std::size_t row) const;
    [[nodiscard]] std::string text(std::size_t index, const std::vector<std::string_view>& numbers) const;
    [[nodiscard]] bool same_texts(const ValueList& texts, const std::vector<std::string_view>& numbers) const;

    std::vector<std::vector<std::string>> pieces_;  // per HTML slot
    std::vector<std::vector<Part>> texts_;          // per text
};

// Per HTML slot in order: "{column}:{tag length}:{tag}{structure}:"; empty without HTML slots.
[[nodiscard]] std::string flow_program_key(const html::HtmlTemplateInstance& instance,
                                           const pdf::SlotColumns& columns, std::size_t row);

using FlowPrograms = std::vector<std::shared_ptr<const CompiledFlowProgram>>;

// The programs a batch leaves to the next batch of the same document: every key that holds a
// program, and the identity the next new program takes.
struct CarriedFlowPrograms {
    std::map<std::string, FlowPrograms, std::less<>> keys;
    std::uint32_t next_program_id = 1;
};

class FlowProgramCache {
    // A key's programs sit in fixed places, published by a count, so that every record reads
    // them without the cache's lock and without touching their reference counts.
    struct KeyEntry {
        KeyEntry() = default;
        explicit KeyEntry(const FlowPrograms& carried);
        [[nodiscard]] std::span<const std::shared_ptr<const CompiledFlowProgram>> published() const;
        std::array<std::shared_ptr<const CompiledFlowProgram>, kMaxFlowVariantsPerKey> variants;
        std::atomic<std::uint32_t> count{0};  // written under the cache's lock
        std::set<std::uint32_t> pending;
    };

public:
    FlowProgramCache() = default;
    // Starts from the programs an earlier batch left; they come before any program of this batch.
    explicit FlowProgramCache(const CarriedFlowPrograms& carried);

    // A record's place in the cache from registration until it is written or failed.
    class Registration {
    public:
        // The moved-from registration holds no place.
        Registration(Registration&& other) noexcept
            : cache_(other.cache_), row_(other.row_), entry_(std::exchange(other.entry_, nullptr)) {}
        Registration& operator=(Registration&&) = delete;
        ~Registration();
        [[nodiscard]] std::uint32_t row() const noexcept { return row_; }
        // False when the batch holds too many keys: the record is rendered for itself.
        [[nodiscard]] bool cached() const noexcept { return entry_ != nullptr; }
        // The key's programs from position `first` on, oldest first; they stay in place while
        // the cache lives.
        [[nodiscard]] std::span<const std::shared_ptr<const CompiledFlowProgram>> variants_from(std::size_t first) const;
        // Waits until no earlier record of the key can add a program any more.
        void wait_turn();
        // Keeps the program with its identity; nothing when the key holds its most programs.
        std::shared_ptr<const CompiledFlowProgram> publish(CompiledFlowProgram program);

    private:
        friend class FlowProgramCache;
        Registration(FlowProgramCache& cache, std::uint32_t row, KeyEntry* entry)
            : cache_(cache), row_(row), entry_(entry) {}
        FlowProgramCache& cache_;
        std::uint32_t row_;
        KeyEntry* entry_;
    };

    // Registers `row` once every earlier row has registered. A caller that registers the rows in
    // order never waits; one whose earlier rows are being registered on other threads spins a
    // little before it parks.
    [[nodiscard]] Registration register_row(std::uint32_t row, const std::string& key);
    // What the next batch starts from; called once no row is registered any more.
    [[nodiscard]] CarriedFlowPrograms carried() const;

private:
    // Rows wait for their turn on the lane of their number, so a registration wakes the worker
    // of the next row, not every worker waiting.
    static constexpr std::size_t kTurnLanes = 64;

    void wait_for_row(std::unique_lock<std::mutex>& lock, std::uint32_t row);
    // Counts `row` as registered and wakes the next row's lane.
    void end_turn(std::uint32_t row);

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a key's pending rows changed
    std::array<std::condition_variable, kTurnLanes> turn_lanes_;
    std::atomic<std::uint32_t> next_registration_{0};  // written under the lock
    std::uint32_t next_program_id_ = 1;
    std::map<std::string, KeyEntry, std::less<>> keys_;
};

}  // namespace qm::batch
