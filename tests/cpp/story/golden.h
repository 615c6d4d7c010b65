#pragma once
// Golden-text comparison for the story tests: the expected text lives in
// tests/fixtures/story/<name>.txt; running the tests with QM_REBASELINE=1 rewrites the files from
// what the code produces, for review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace qm::story::testing {

// A document whose story dump is compared with the golden text of that name.
struct GoldenCase {
    const char* name;
    const char* html;
    const char* css;
};

inline void expect_golden(std::string_view name, const std::string& actual) {
    const std::string path = std::string(QM_FIXTURES_DIR) + "/story/" + std::string(name) + ".txt";
    if (std::getenv("QM_REBASELINE") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden " << path << " (run with QM_REBASELINE=1)";
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "golden " << path;
}

}  // namespace qm::story::testing
