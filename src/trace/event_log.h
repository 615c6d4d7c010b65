#pragma once
// JSON-lines event logs shared by reference between an engine, its renders and their worker
// threads: the JIT log (preformatted lines and named counters) and the performance log
// ("perf.span" and "perf.counts" lines with running totals, and a hot-spot summary written
// beside it on close). Logging never fails its caller: write errors are dropped, and a log
// whose lock was abandoned by an exception ignores everything afterwards.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <system_error>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"
#include "trace/buffered_file_writer.h"

namespace qm::trace {

// The text as the content of a JSON string literal (RFC 8259, section 7), without the quotes:
// quote, backslash and every control character U+0000 to U+001F are escaped (\n \r \t \b \f in
// their short forms, the others as \u00XX); everything else is copied unchanged.
[[nodiscard]] std::string escape_json_string(std::string_view text);

// A JSON array of the texts, each escaped and quoted, separated by "," with no space ("[]" for
// none).
[[nodiscard]] std::string json_string_array(std::span<const std::string> texts);

// Milliseconds with exactly three decimals, ties to even ("1.250", "12.346").
[[nodiscard]] std::string format_milliseconds(double ms);

// The hot-spot summary file beside a performance log: out/perf.log gives out/perf_hot.log.
[[nodiscard]] std::string hot_summary_path(std::string_view log_path);

inline constexpr const char* kDefaultJitLogPath = "quillmark_jit.log";
inline constexpr const char* kDefaultPerfLogPath = "quillmark_perf.log";
// At most this many lines of each kind in the hot-spot summary.
inline constexpr std::size_t kHotSummaryLimit = 100;

enum class EventLogKind : std::uint8_t { Jit, Performance };

struct CountPair {
    std::string_view name;
    std::uint64_t value;
};

class EventLog {
public:
    using Counters = std::unordered_map<std::string, std::uint64_t>;

    // The live log of the file when one exists in this process, whatever path named it (a JIT
    // and a performance log on one file are one log); otherwise the file emptied, or created
    // with permission bits 0600. Only a regular file is accepted, and the default names are not
    // followed through a symbolic link. The error is the operating system's text.
    [[nodiscard]] static Result<std::shared_ptr<EventLog>, std::error_code> open(std::string path, EventLogKind kind);

    // When it served as a performance log, writes the hot-spot summary; then writes out the
    // buffer and closes the file.
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    const std::string& path() const noexcept { return path_; }

    // Appends the line and a line feed, whole, under the lock.
    void write_line(std::string_view line);
    // Adds to a JIT counter (saturating); writes nothing.
    void add_count(std::string_view name, std::uint64_t value);
    // Writes a "perf.span" line and adds to the span's totals.
    void log_span(std::string_view name, std::optional<std::size_t> doc_id, double ms);
    // Writes a "perf.counts" line, counters in the given order, and adds each to its total.
    void log_counts(std::string_view name, std::optional<std::size_t> doc_id, std::span<const CountPair> counts);
    void log_counts(std::string_view name, std::optional<std::size_t> doc_id, std::initializer_list<CountPair> counts) {
        log_counts(name, doc_id, std::span<const CountPair>(counts.begin(), counts.size()));
    }

    // Runs body on the JIT counters under the log's lock (the debug summary reads and empties
    // them this way). False, without running it, when the log is poisoned. An exception that
    // leaves body poisons the log.
    bool with_counters(const std::function<void(Counters&)>& body);

    bool poisoned() const;

private:
    EventLog(std::string path, BufferedFileWriter writer, int summary_directory, std::string summary_name);
    // The deleter of every log: a file is never written by a log being closed and a new one.
    static void close(EventLog* log);

    // Holds the lock; poisons the log when an exception unwinds through it.
    class Guard {
    public:
        explicit Guard(const EventLog& log);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const EventLog& log_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_lock_;
    };

    void write_locked(std::string_view line);
    void write_hot_summary() const;

    const std::string path_;
    // The directory the summary goes to, taken when the log was opened (-1: none), so a change
    // of working directory cannot move it.
    const int summary_directory_;
    const std::string summary_name_;
    mutable std::mutex mutex_;
    bool writes_hot_summary_ = false;
    mutable bool poisoned_ = false;
    BufferedFileWriter writer_;
    Counters counters_;
    std::unordered_map<std::string, double> span_totals_;
    std::unordered_map<std::string, std::uint64_t> span_counts_;
    std::unordered_map<std::string, std::uint64_t> count_totals_;
};

// The per-thread slot through which instrumented code finds the performance log of the render
// it runs in, with that render's document id. Each thread starts with an empty slot; a worker
// thread does not inherit its parent's.
class PerfContext {
public:
    struct Slot {
        std::size_t doc_id;
        std::shared_ptr<EventLog> log;
    };

    // Replaces the thread's slot for the scope's lifetime: with (doc_id, log) when log is set,
    // with nothing otherwise. The previous content comes back on every way out.
    class Scope {
    public:
        Scope(std::size_t doc_id, std::shared_ptr<EventLog> log);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::optional<Slot> saved_;
        bool logs_ = false;
    };

    // The thread's slot, or nothing.
    [[nodiscard]] static const Slot* current() {
        return logging_scopes_.load(std::memory_order_relaxed) == 0 ? nullptr : thread_slot();
    }

    // Log into the thread's slot; nothing happens when it is empty.
    static void log_span(std::string_view name, double ms);
    static void log_counts(std::string_view name, std::span<const CountPair> counts);
    static void log_counts(std::string_view name, std::initializer_list<CountPair> counts) {
        if (logging_scopes_.load(std::memory_order_relaxed) == 0) return;
        log_counts(name, std::span<const CountPair>(counts.begin(), counts.size()));
    }

private:
    [[nodiscard]] static const Slot* thread_slot();

    // Scopes with a log alive on any thread. Layout logs counts for every cell it measures, and
    // most renders have no performance log: while no scope has one, no thread looks up its slot.
    // Defined once in the library, not inline: a program that links the library as a shared
    // object would otherwise count in a copy of its own.
    static std::atomic<std::uint32_t> logging_scopes_;
};

}  // namespace qm::trace
