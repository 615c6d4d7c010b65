#include "trace/report_frame.h"

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace qm::trace
