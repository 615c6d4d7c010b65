#include "trace/event_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cerrno>
#include <set>
#include <system_error>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qm::trace {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qm_event_log_XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::shared_ptr<EventLog> open_log(const std::string& path, EventLogKind kind) {
    auto opened = EventLog::open(path, kind);
    EXPECT_TRUE(opened.is_ok()) << path;
    return opened.is_ok() ? std::move(opened).value() : nullptr;
}

TEST(EscapeJsonString, EscapesQuoteBackslashAndEveryControlCharacter) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"layout.table.wrap", "layout.table.wrap"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"a\\b", "a\\\\b"},
        {"\t\n\r\b\f", "\\t\\n\\r\\b\\f"},
        {std::string("\0", 1), "\\u0000"},
        {"\x01", "\\u0001"},
        {"\x0b", "\\u000b"},
        {"\x1f", "\\u001f"},
        {"/ \x7f", "/ \x7f"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"\xE2\x80\xA8", "\xE2\x80\xA8"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_json_string(c.in), c.out) << c.in;

    // No control byte survives, whichever one it is.
    for (int ch = 0; ch < 0x20; ++ch) {
        const std::string escaped = escape_json_string(std::string(1, static_cast<char>(ch)));
        ASSERT_GE(escaped.size(), 2u) << ch;
        EXPECT_EQ(escaped[0], '\\') << ch;
        for (const char out : escaped) EXPECT_GE(static_cast<unsigned char>(out), 0x20) << ch;
    }
}

TEST(FormatMilliseconds, ThreeDecimalsTiesToEven) {
    struct Case {
        double ms;
        const char* text;
    } cases[] = {
        {0.0, "0.000"},      {1.25, "1.250"},       {12.3456, "12.346"}, {0.0625, "0.062"},
        {0.1875, "0.188"},   {0.0005, "0.001"},     {0.0004999, "0.000"}, {1234567.0, "1234567.000"},
        {1e21, "1000000000000000000000.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_milliseconds(c.ms), c.text) << c.ms;
}

TEST(HotSummaryPath, ReplacesTheFinalComponent) {
    struct Case {
        const char* log;
        const char* summary;
    } cases[] = {
        {"out/perf.log", "out/perf_hot.log"},
        {"run.2.log", "run.2_hot.log"},
        {"perf", "perf_hot.log"},
        {".log", "_hot.log"},
        {"quillmark_perf.log", "quillmark_perf_hot.log"},
        {"/var/tmp/a.b/perf", "/var/tmp/a.b/perf_hot.log"},
        {"out/perf.log/", "out/perf_hot.log"},
        {"out/\xff.log", "out/quillmark_perf_hot.log"},
        {"", "quillmark_perf_hot.log"},
        {"/", "/quillmark_perf_hot.log"},
        {"logs/..", "logs/../quillmark_perf_hot.log"},
    };
    for (const auto& c : cases) EXPECT_EQ(hot_summary_path(c.log), c.summary) << c.log;
}

TEST(EventLog, OpenFailsWithTheSystemErrorText) {
    TempDir dir;
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir.file("missing/perf.log"), ENOENT},
        // The system call would stop at the NUL and open "perf"; the summary's name
        // ("perf\0_hot.log") would stop there too and truncate the log under it.
        {dir.file(std::string("perf\0.x", 6)), EINVAL},
    };
    for (const auto& c : cases) {
        auto opened = EventLog::open(c.path, EventLogKind::Performance);
        ASSERT_TRUE(opened.is_err()) << c.path;
        EXPECT_EQ(opened.error(), std::error_code(c.error, std::system_category())) << c.path;
    }
    EXPECT_FALSE(fs::exists(dir.file("perf")));
}

TEST(EventLog, PerfLinesHaveFixedKeysAndEscapedNames) {
    TempDir dir;
    const std::string path = dir.file("perf.log");
    {
        auto log = open_log(path, EventLogKind::Performance);
        log->log_span("layout.table.wrap", 0, 1.25);
        log->log_span("story.parse_html", std::nullopt, 0.0);
        log->log_span("q\"b\\t\tu\x01", 7, 12.3456);
        log->log_counts("batch", std::nullopt, {{"bytes", 812}, {"docs", 2}});
        log->log_counts("layout.flex.counts", 3, {});
        log->log_counts("x", 1, {{"n", 1}, {"n", 18446744073709551615ull}});
    }
    EXPECT_EQ(read_lines(path), (std::vector<std::string>{
                                    R"({"type":"perf.span","name":"layout.table.wrap","doc_id":0,"unit":"ms","ms":1.250})",
                                    R"({"type":"perf.span","name":"story.parse_html","doc_id":null,"unit":"ms","ms":0.000})",
                                    R"({"type":"perf.span","name":"q\"b\\t\tu\u0001","doc_id":7,"unit":"ms","ms":12.346})",
                                    R"({"type":"perf.counts","name":"batch","doc_id":null,"counts":{"bytes":812,"docs":2}})",
                                    R"({"type":"perf.counts","name":"layout.flex.counts","doc_id":3,"counts":{}})",
                                    R"({"type":"perf.counts","name":"x","doc_id":1,"counts":{"n":1,"n":18446744073709551615}})",
                                }));
    // Totals go under the raw names; the empty set adds none; x.n saturates.
    EXPECT_EQ(read_lines(dir.file("perf_hot.log")),
              (std::vector<std::string>{
                  R"({"type":"perf.hot.span","rank":1,"name":"q\"b\\t\tu\u0001","unit":"ms","agg":"sum","ms":12.346,"count":1,"avg_ms":12.346})",
                  R"({"type":"perf.hot.span","rank":2,"name":"layout.table.wrap","unit":"ms","agg":"sum","ms":1.250,"count":1,"avg_ms":1.250})",
                  R"({"type":"perf.hot.span","rank":3,"name":"story.parse_html","unit":"ms","agg":"sum","ms":0.000,"count":1,"avg_ms":0.000})",
                  R"({"type":"perf.hot.count","rank":1,"name":"x.n","value":18446744073709551615})",
                  R"({"type":"perf.hot.count","rank":2,"name":"batch.bytes","value":812})",
                  R"({"type":"perf.hot.count","rank":3,"name":"batch.docs","value":2})",
              }));
}

TEST(EventLog, HotSummarySumsRanksAndKeepsTheLargestHundred) {
    TempDir dir;
    const std::string path = dir.file("run.2.log");
    {
        auto log = open_log(path, EventLogKind::Performance);
        for (int i = 0; i < 150; ++i) log->log_span("span." + std::to_string(i), std::nullopt, static_cast<double>(i));
        log->log_span("span.149", 0, 1.0);
        log->log_counts("batch", std::nullopt, {{"bytes", 800}});
        log->log_counts("batch", std::nullopt, {{"bytes", 12}});
    }
    const auto lines = read_lines(dir.file("run.2_hot.log"));
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0],
              R"({"type":"perf.hot.span","rank":1,"name":"span.149","unit":"ms","agg":"sum","ms":150.000,"count":2,"avg_ms":75.000})");
    EXPECT_EQ(lines[1],
              R"({"type":"perf.hot.span","rank":2,"name":"span.148","unit":"ms","agg":"sum","ms":148.000,"count":1,"avg_ms":148.000})");
    EXPECT_EQ(lines[99],
              R"({"type":"perf.hot.span","rank":100,"name":"span.50","unit":"ms","agg":"sum","ms":50.000,"count":1,"avg_ms":50.000})");
    EXPECT_EQ(lines[100], R"({"type":"perf.hot.count","rank":1,"name":"batch.bytes","value":812})");
}

TEST(EventLog, SummaryOnlyForPerformanceLogsAndAlwaysCreated) {
    TempDir dir;
    { auto perf = open_log(dir.file("empty.log"), EventLogKind::Performance); }
    EXPECT_TRUE(fs::exists(dir.file("empty_hot.log")));
    EXPECT_EQ(read_file(dir.file("empty_hot.log")), "");
    EXPECT_EQ(read_file(dir.file("empty.log")), "");

    {
        auto jit = open_log(dir.file("jit.log"), EventLogKind::Jit);
        jit->write_line(R"({"type":"jit.page_break","page":1})");
    }
    EXPECT_FALSE(fs::exists(dir.file("jit_hot.log")));
    EXPECT_EQ(read_file(dir.file("jit.log")), "{\"type\":\"jit.page_break\",\"page\":1}\n");
}

// Runs the body with the working directory set to `dir`, and restores it on every way out.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~WorkingDirectory() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

TEST(EventLogFiles, CreatedOwnerOnlyWhateverTheUmask) {
    TempDir dir;
    const mode_t saved = ::umask(0);
    { auto log = open_log(dir.file("perf.log"), EventLogKind::Performance); }
    ::umask(saved);
    for (const char* name : {"perf.log", "perf_hot.log"})
        EXPECT_EQ(fs::status(dir.file(name)).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
}

TEST(EventLogFiles, DefaultNamesAndTheSummaryAreNotFollowedThroughALink) {
    TempDir dir;
    const std::string target = dir.file("precious.txt");
    std::ofstream(target) << "keep me";
    WorkingDirectory cwd(dir.file(""));
    for (const char* name : {kDefaultJitLogPath, kDefaultPerfLogPath}) {
        fs::create_symlink(target, name);
        auto opened = EventLog::open(name, EventLogKind::Jit);
        ASSERT_TRUE(opened.is_err()) << name;
        EXPECT_EQ(opened.error(), std::error_code(ELOOP, std::system_category()));
    }
    // A path the caller chose may be a link the caller made.
    fs::create_symlink(target, "chosen.log");
    fs::create_symlink(target, "chosen_hot.log");
    {
        auto log = open_log("chosen.log", EventLogKind::Performance);
        log->write_line("{}");
    }
    // The log went through the chosen link; the summary's derived name was not followed.
    EXPECT_EQ(read_file(target), "{}\n");
}

TEST(EventLogFiles, AFifoOrDirectoryIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo.log").c_str(), 0600), 0);
    auto fifo = EventLog::open(dir.file("fifo.log"), EventLogKind::Jit);
    ASSERT_TRUE(fifo.is_err());
    EXPECT_EQ(fifo.error(), not_a_regular_file());
    EXPECT_EQ(fifo.error().message(), "not a regular file");
    // With a reader present the open succeeds, and the file's kind refuses it.
    const int reader = ::open(dir.file("fifo.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto read_fifo = EventLog::open(dir.file("fifo.log"), EventLogKind::Jit);
    ::close(reader);
    ASSERT_TRUE(read_fifo.is_err());
    EXPECT_EQ(read_fifo.error(), not_a_regular_file());
    auto directory = EventLog::open(dir.file(""), EventLogKind::Jit);
    ASSERT_TRUE(directory.is_err());
    EXPECT_EQ(directory.error(), std::error_code(EISDIR, std::system_category()));
}

TEST(EventLogFiles, TheSummaryGoesWhereTheLogWasOpened) {
    TempDir first, second;
    {
        std::shared_ptr<EventLog> log;
        {
            WorkingDirectory cwd(first.file(""));
            log = open_log("perf.log", EventLogKind::Performance);
        }
        WorkingDirectory cwd(second.file(""));
        log->log_span("s", 0, 1.0);
    }
    EXPECT_TRUE(fs::exists(first.file("perf_hot.log")));
    EXPECT_FALSE(fs::exists(second.file("perf_hot.log")));
}

TEST(EventLogFiles, ALiveLogIsSharedNotTruncated) {
    TempDir dir;
    const std::string path = dir.file("shared.log");
    fs::create_symlink(path, dir.file("alias.log"));
    std::ofstream(path) << "stale line\n";
    {
        auto jit = open_log(path, EventLogKind::Jit);
        jit->write_line(R"({"n":1})");
        // Another engine naming the same file, by another path and as a performance log.
        auto perf = open_log(dir.file("alias.log"), EventLogKind::Performance);
        EXPECT_EQ(perf, jit);
        perf->log_span("s", 0, 1.0);
        jit.reset();
        perf->write_line(R"({"n":2})");
    }
    EXPECT_EQ(read_lines(path), (std::vector<std::string>{R"({"n":1})",
                                                           R"({"type":"perf.span","name":"s","doc_id":0,"unit":"ms","ms":1.000})",
                                                           R"({"n":2})"}));
    // It served as a performance log too, so its summary was written on close.
    EXPECT_TRUE(fs::exists(dir.file("shared_hot.log")));
    // With no live log left, opening the file starts it afresh.
    { auto again = open_log(path, EventLogKind::Jit); }
    EXPECT_EQ(read_file(path), "");
}

TEST(EventLog, BufferIsWrittenOutWhenFullAndOnCloseOnly) {
    TempDir dir;
    const std::string path = dir.file("jit.log");
    auto log = open_log(path, EventLogKind::Jit);
    const std::string line(99, 'x');  // 100 bytes with the line feed
    for (int i = 0; i < 81; ++i) log->write_line(line);
    EXPECT_EQ(fs::file_size(path), 0u) << "written before the buffer was full";
    log->write_line(line);  // 8,200 bytes do not fit the 8,192-byte buffer
    EXPECT_EQ(fs::file_size(path), 8100u);
    const std::string big(10000, 'y');
    log->write_line(big);
    EXPECT_EQ(fs::file_size(path), 8200u + 10000u);
    log.reset();
    EXPECT_EQ(fs::file_size(path), 8200u + 10001u);
}

TEST(EventLog, JitCountersSaturateAndAreReadUnderTheLock) {
    TempDir dir;
    auto log = open_log(dir.file("jit.log"), EventLogKind::Jit);
    log->add_count("css.flags", 2);
    log->add_count("css.flags", 3);
    log->add_count("big", UINT64_MAX - 1);
    log->add_count("big", 5);
    EventLog::Counters taken;
    EXPECT_TRUE(log->with_counters([&](EventLog::Counters& counters) { taken = std::exchange(counters, {}); }));
    EXPECT_EQ(taken, (EventLog::Counters{{"css.flags", 5}, {"big", UINT64_MAX}}));
    EXPECT_TRUE(log->with_counters([](EventLog::Counters& counters) { EXPECT_TRUE(counters.empty()); }));
}

TEST(EventLog, ExceptionUnderTheLockPoisonsTheLogForGood) {
    TempDir dir;
    const std::string path = dir.file("perf.log");
    {
        auto log = open_log(path, EventLogKind::Performance);
        log->log_span("before", 0, 2.0);
        log->add_count("c", 1);
        EXPECT_FALSE(log->poisoned());
        EXPECT_THROW(log->with_counters([](EventLog::Counters&) { throw std::runtime_error("summary failed"); }),
                     std::runtime_error);
        EXPECT_TRUE(log->poisoned());
        log->log_span("after", 0, 5.0);
        log->log_counts("set", 0, {{"n", 1}});
        log->write_line("{}");
        log->add_count("c", 1);
        bool ran = false;
        EXPECT_FALSE(log->with_counters([&](EventLog::Counters&) { ran = true; }));
        EXPECT_FALSE(ran);
    }
    EXPECT_EQ(read_lines(path),
              (std::vector<std::string>{R"({"type":"perf.span","name":"before","doc_id":0,"unit":"ms","ms":2.000})"}));
    // Closing still writes the summary from the totals as they stood.
    EXPECT_EQ(read_lines(dir.file("perf_hot.log")),
              (std::vector<std::string>{
                  R"({"type":"perf.hot.span","rank":1,"name":"before","unit":"ms","agg":"sum","ms":2.000,"count":1,"avg_ms":2.000})"}));
}

TEST(EventLog, ConcurrentWritersProduceWholeLines) {
    TempDir dir;
    const std::string path = dir.file("perf.log");
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 400;
    {
        auto log = open_log(path, EventLogKind::Performance);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([log, t] {
                const std::string name = "thread." + std::to_string(t) + std::string(static_cast<std::size_t>(t) * 37, 'p');
                for (int i = 0; i < kLinesPerThread; ++i) log->log_span(name, static_cast<std::size_t>(i), 0.5);
            });
        }
        for (auto& thread : threads) thread.join();
    }
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesPerThread));
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        const std::string name = "thread." + std::to_string(t) + std::string(static_cast<std::size_t>(t) * 37, 'p');
        for (int i = 0; i < kLinesPerThread; ++i)
            expected.insert(R"({"type":"perf.span","name":")" + name + R"(","doc_id":)" + std::to_string(i) +
                            R"(,"unit":"ms","ms":0.500})");
    }
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
    const auto summary = read_lines(dir.file("perf_hot.log"));
    ASSERT_EQ(summary.size(), static_cast<std::size_t>(kThreads));
    EXPECT_NE(summary[0].find(R"("ms":200.000,"count":400,"avg_ms":0.500)"), std::string::npos) << summary[0];
}

TEST(PerfContext, ScopesInstallAndRestorePerThread) {
    TempDir dir;
    const std::string path = dir.file("perf.log");
    {
        auto log = open_log(path, EventLogKind::Performance);
        EXPECT_EQ(PerfContext::current(), nullptr);
        PerfContext::log_span("ignored", 1.0);
        {
            PerfContext::Scope outer(3, log);
            ASSERT_NE(PerfContext::current(), nullptr);
            EXPECT_EQ(PerfContext::current()->doc_id, 3u);
            PerfContext::log_span("layout.text.lines", 1.0);
            {
                PerfContext::Scope inner(0, nullptr);
                EXPECT_EQ(PerfContext::current(), nullptr);
                PerfContext::log_counts("ignored", {{"n", 1}});
            }
            try {
                PerfContext::Scope failing(9, log);
                throw std::runtime_error("stage failed");
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(PerfContext::current()->doc_id, 3u);
            std::thread worker([] { EXPECT_EQ(PerfContext::current(), nullptr); });
            worker.join();
            PerfContext::log_counts("layout.inline.counts", {{"runs", 4}});
        }
        EXPECT_EQ(PerfContext::current(), nullptr);
    }
    EXPECT_EQ(read_lines(path),
              (std::vector<std::string>{
                  R"({"type":"perf.span","name":"layout.text.lines","doc_id":3,"unit":"ms","ms":1.000})",
                  R"({"type":"perf.counts","name":"layout.inline.counts","doc_id":3,"counts":{"runs":4}})",
              }));
}

}  // namespace
}  // namespace qm::trace

namespace qm::trace {
namespace {

TEST(TraceJsonStringArray, QuotesEscapesAndSeparators) {
    EXPECT_EQ(json_string_array(std::vector<std::string>{}), "[]");
    EXPECT_EQ(json_string_array(std::vector<std::string>{"a", "b\"c\nd"}), "[\"a\",\"b\\\"c\\nd\"]");
    EXPECT_EQ(json_string_array(std::vector<std::string>{std::string("\x01", 1)}), "[\"\\u0001\"]");
}

}  // namespace
}  // namespace qm::trace
