#include "trace/report_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace qm::trace {
namespace {

TEST(ReportFrame, UnixMillisecondsTruncateAndNeverGoBelowZero) {
    using std::chrono::system_clock;
    using namespace std::chrono_literals;
    struct Case {
        system_clock::time_point when;
        std::uint64_t want;
    } cases[] = {
        {system_clock::time_point{}, 0},
        {system_clock::time_point{} - 1s, 0},
        {system_clock::time_point{} + std::chrono::duration_cast<system_clock::duration>(1999999us), 1999},
        {system_clock::time_point{} + std::chrono::duration_cast<system_clock::duration>(1'765'432'100'123ms),
         1'765'432'100'123},
    };
    for (const auto& c : cases) EXPECT_EQ(unix_ms(c.when), c.want);
    EXPECT_GT(unix_ms_now(), 1'600'000'000'000U);
}

TEST(ReportFrame, WarningsAsJsonKeepCodePageMessageOrder) {
    const std::vector<TraceWarning> warnings = {
        {"PDF_PARSE_ERROR", std::nullopt, "PDF parse error: \"bad\"\n"},
        {"PAGE_TEXT_CHUNK_ERROR", 3, "missing PDF object 7 0"},
    };
    EXPECT_EQ(trace_warning_json(warnings[1]),
              R"({"code":"PAGE_TEXT_CHUNK_ERROR","page":3,"message":"missing PDF object 7 0"})");
    EXPECT_EQ(trace_warnings_json(warnings),
              R"([{"code":"PDF_PARSE_ERROR","message":"PDF parse error: \"bad\"\n"},)"
              R"({"code":"PAGE_TEXT_CHUNK_ERROR","page":3,"message":"missing PDF object 7 0"}])");
    EXPECT_EQ(trace_warnings_json({}), "[]");
}

}  // namespace
}  // namespace qm::trace
