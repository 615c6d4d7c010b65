#include "base/version_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(VersionText, ParsesTheLeadingMajorAndMinor) {
    struct Row {
        const char* text;
        std::optional<MajorMinor> expected;
    };
    const Row rows[] = {
        {"3.12.1 (main, Dec 2023) [GCC 12.2.0]", MajorMinor{3, 12}},
        {"3.11.9", MajorMinor{3, 11}},
        {"3.12", MajorMinor{3, 12}},
        {"10.0", MajorMinor{10, 0}},
        {"+3.+13", MajorMinor{3, 13}},
        {"4294967295.0", MajorMinor{4294967295u, 0}},
        {"4294967296.0", std::nullopt},
        {"3", std::nullopt},
        {"", std::nullopt},
        {"x.y", std::nullopt},
        {".12", std::nullopt},
        {"3.", std::nullopt},
        {"+.12", std::nullopt},
        {"-3.12", std::nullopt},
        {"3.12rc1", std::nullopt},
        {"3.12a.1", std::nullopt},
        {" 3.12", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(parse_major_minor(row.text), row.expected) << '"' << row.text << '"';
    }
}

TEST(VersionText, AtLeast) {
    const MajorMinor minimum{3, 12};
    EXPECT_TRUE(version_at_least({3, 12}, minimum));
    EXPECT_TRUE(version_at_least({3, 13}, minimum));
    EXPECT_TRUE(version_at_least({4, 0}, minimum));
    EXPECT_FALSE(version_at_least({3, 11}, minimum));
    EXPECT_FALSE(version_at_least({2, 99}, minimum));
}

}  // namespace
}  // namespace qm
