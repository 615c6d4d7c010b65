#include "trace/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <map>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "trace/json_line.h"

namespace qm::trace {
namespace {

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t scalar;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            scalar = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            scalar = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            scalar = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF.
        if ((length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000) || scalar > 0x10FFFF ||
            (scalar >= 0xD800 && scalar <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    out += escape_json_string(text);
    out.push_back('"');
}

template <typename Value>
std::vector<std::pair<std::string, Value>> largest_first(const std::unordered_map<std::string, Value>& totals) {
    std::vector<std::pair<std::string, Value>> entries(totals.begin(), totals.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (entries.size() > kHotSummaryLimit) entries.resize(kHotSummaryLimit);
    return entries;
}

thread_local std::optional<PerfContext::Slot> tls_perf_slot;

}  // namespace

std::string escape_json_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (const char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[static_cast<unsigned char>(ch) >> 4]);
                    out.push_back(kHex[ch & 0x0F]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    return out;
}

std::string json_string_array(std::span<const std::string> texts) {
    std::string out = "[";
    for (const std::string& text : texts) {
        if (out.size() > 1) out.push_back(',');
        append_json_string(out, text);
    }
    out.push_back(']');
    return out;
}

std::string format_milliseconds(double ms) {
    // Callers never pass non-finite values; keep the line valid JSON if one slips through.
    if (!std::isfinite(ms)) return "null";
    char text[512];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 3);
    if (ec != std::errc()) return "null";
    return std::string(text, end);
}

std::string hot_summary_path(std::string_view log_path) {
    std::string_view trimmed = log_path;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    const std::size_t slash = trimmed.rfind('/');
    const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = trimmed.substr(name_start);
    const bool has_final_component = !name.empty() && name != "." && name != "..";

    std::string_view base = has_final_component && is_valid_utf8(name) ? name : std::string_view(kDefaultPerfLogPath);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    const std::string summary_name = std::string(base) + "_hot.log";

    if (has_final_component) return std::string(trimmed.substr(0, name_start)) + summary_name;
    std::string out(log_path);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    return out + summary_name;
}

namespace {

// The logs open in this process, by the file they write. Never destroyed: engines held by
// Python objects may close their logs after static destruction.
struct LiveLogs {
    std::mutex mutex;
    std::condition_variable closed;
    std::map<FileIdentity, std::weak_ptr<EventLog>> logs;
};

LiveLogs& live_logs() {
    static LiveLogs* const live = new LiveLogs;
    return *live;
}

// A descriptor of the directory that will hold the summary, or -1.
int open_summary_directory(std::string_view summary_path) {
    const std::size_t slash = summary_path.rfind('/');
    const std::string directory = slash == std::string_view::npos ? std::string(".")
                                  : slash == 0                   ? std::string("/")
                                                                 : std::string(summary_path.substr(0, slash));
    if (directory.find('\0') != std::string::npos) return -1;
    int fd;
    do {
        fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

Result<std::shared_ptr<EventLog>, std::error_code> EventLog::open(std::string path, EventLogKind kind) {
    const FinalLink link = path == kDefaultJitLogPath || path == kDefaultPerfLogPath ? FinalLink::Refuse : FinalLink::Follow;
    BufferedFileWriter writer = TRY(BufferedFileWriter::open(path, link));
    const FileIdentity identity = writer.identity();

    LiveLogs& live = live_logs();
    std::unique_lock<std::mutex> lock(live.mutex);
    while (true) {
        const auto found = live.logs.find(identity);
        if (found == live.logs.end()) break;
        if (std::shared_ptr<EventLog> log = found->second.lock()) {
            if (kind == EventLogKind::Performance) {
                Guard guard(*log);
                log->writes_hot_summary_ = true;
            }
            return log;
        }
        // Its last holder is closing it; start afresh only once its last bytes are out.
        live.closed.wait(lock);
    }
    if (!writer.truncate()) return make_err(std::error_code(errno, std::system_category()));
    const std::string summary_path = hot_summary_path(path);
    const std::size_t slash = summary_path.rfind('/');
    std::shared_ptr<EventLog> log(
        new EventLog(std::move(path), std::move(writer), open_summary_directory(summary_path),
                     summary_path.substr(slash == std::string::npos ? 0 : slash + 1)),
        &EventLog::close);
    log->writes_hot_summary_ = kind == EventLogKind::Performance;
    live.logs[identity] = log;
    return log;
}

void EventLog::close(EventLog* log) {
    LiveLogs& live = live_logs();
    {
        std::lock_guard<std::mutex> lock(live.mutex);
        live.logs.erase(log->writer_.identity());
        delete log;
    }
    live.closed.notify_all();
}

EventLog::EventLog(std::string path, BufferedFileWriter writer, int summary_directory, std::string summary_name)
    : path_(std::move(path)),
      summary_directory_(summary_directory),
      summary_name_(std::move(summary_name)),
      writer_(std::move(writer)) {}

EventLog::~EventLog() {
    // The last holder is gone, so nothing else can take the lock now.
    if (writes_hot_summary_) write_hot_summary();
    (void)writer_.flush();
    if (summary_directory_ >= 0) ::close(summary_directory_);
}

EventLog::Guard::Guard(const EventLog& log)
    : log_(log), lock_(log.mutex_), exceptions_at_lock_(std::uncaught_exceptions()) {}

EventLog::Guard::~Guard() {
    if (std::uncaught_exceptions() > exceptions_at_lock_) log_.poisoned_ = true;
}

bool EventLog::poisoned() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
}

void EventLog::write_locked(std::string_view line) {
    // Errors are dropped: logging never fails its caller.
    (void)writer_.write(line);
    (void)writer_.write("\n");
}

void EventLog::write_line(std::string_view line) {
    Guard guard(*this);
    if (poisoned_) return;
    write_locked(line);
}

void EventLog::add_count(std::string_view name, std::uint64_t value) {
    Guard guard(*this);
    if (poisoned_) return;
    auto& count = counters_[std::string(name)];
    count = saturating_add(count, value);
}

bool EventLog::with_counters(const std::function<void(Counters&)>& body) {
    Guard guard(*this);
    if (poisoned_) return false;
    body(counters_);
    return true;
}

void EventLog::log_span(std::string_view name, std::optional<std::size_t> doc_id, double ms) {
    const std::string line =
        JsonLine("perf.span").text("name", name).number_or_null("doc_id", doc_id).text("unit", "ms").milliseconds("ms", ms).finish();

    Guard guard(*this);
    if (poisoned_) return;
    const std::string key(name);
    span_totals_[key] += ms;
    auto& count = span_counts_[key];
    count = saturating_add(count, 1);
    write_locked(line);
}

void EventLog::log_counts(std::string_view name, std::optional<std::size_t> doc_id, std::span<const CountPair> counts) {
    JsonLine counts_object;
    for (const CountPair& pair : counts) counts_object.number(pair.name, pair.value);
    const std::string line = JsonLine("perf.counts")
                                 .text("name", name)
                                 .number_or_null("doc_id", doc_id)
                                 .raw("counts", counts_object.finish())
                                 .finish();

    Guard guard(*this);
    if (poisoned_) return;
    for (const auto& pair : counts) {
        std::string key;
        key.reserve(name.size() + 1 + pair.name.size());
        key.append(name).append(".").append(pair.name);
        auto& total = count_totals_[key];
        total = saturating_add(total, pair.value);
    }
    write_locked(line);
}

void EventLog::write_hot_summary() const {
    if (summary_directory_ < 0) return;
    // A name derived from the log's: never followed through a link planted there.
    auto created = BufferedFileWriter::open_at(summary_directory_, summary_name_, FinalLink::Refuse);
    if (created.is_err()) return;
    BufferedFileWriter summary = std::move(created).value();
    if (!summary.truncate()) return;

    std::size_t rank = 0;
    for (const auto& [name, total] : largest_first(span_totals_)) {
        const auto found = span_counts_.find(name);
        const std::uint64_t count = found == span_counts_.end() ? 0 : found->second;
        const std::string line = JsonLine("perf.hot.span")
                                     .number("rank", ++rank)
                                     .text("name", name)
                                     .text("unit", "ms")
                                     .text("agg", "sum")
                                     .milliseconds("ms", total)
                                     .number("count", count)
                                     .milliseconds("avg_ms", count == 0 ? 0.0 : total / static_cast<double>(count))
                                     .finish();
        (void)summary.write(line + "\n");
    }
    rank = 0;
    for (const auto& [name, total] : largest_first(count_totals_)) {
        const std::string line =
            JsonLine("perf.hot.count").number("rank", ++rank).text("name", name).number("value", total).finish();
        (void)summary.write(line + "\n");
    }
    (void)summary.flush();
}

std::atomic<std::uint32_t> PerfContext::logging_scopes_{0};

PerfContext::Scope::Scope(std::size_t doc_id, std::shared_ptr<EventLog> log)
    : saved_(std::move(tls_perf_slot)), logs_(log != nullptr) {
    if (logs_) {
        logging_scopes_.fetch_add(1, std::memory_order_relaxed);
        tls_perf_slot = Slot{doc_id, std::move(log)};
    } else {
        tls_perf_slot.reset();
    }
}

PerfContext::Scope::~Scope() {
    tls_perf_slot = std::move(saved_);
    if (logs_) logging_scopes_.fetch_sub(1, std::memory_order_relaxed);
}

const PerfContext::Slot* PerfContext::thread_slot() { return tls_perf_slot ? &*tls_perf_slot : nullptr; }

void PerfContext::log_span(std::string_view name, double ms) {
    if (const Slot* slot = current()) slot->log->log_span(name, slot->doc_id, ms);
}

void PerfContext::log_counts(std::string_view name, std::span<const CountPair> counts) {
    if (const Slot* slot = current()) slot->log->log_counts(name, slot->doc_id, counts);
}

}  // namespace qm::trace
