#include "engine/engine_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace qm::engine {
namespace {

TEST(EngineError, DisplayTexts) {
    const struct {
        EngineError error;
        std::string text;
    } cases[] = {
        {{NoPageTemplate{}}, "no page template available"},
        {{FlowableTooLarge{"table #3"}}, "flowable cannot fit on any page: table #3"},
        {{FlowableTooLarge{""}}, "flowable cannot fit on any page: "},
        {{NoDocuments{}}, "no documents provided to merge"},
        {{InconsistentPageSizes{}}, "documents have inconsistent page sizes"},
        {{InvalidConfiguration{"line\n\"quoted\""}}, "invalid configuration: line\n\"quoted\""},
        {{AssetFailure{"invalid font data for a.ttf"}}, "asset error: invalid font data for a.ttf"},
        {{Cancelled{}}, "operation cancelled"},
        {{Io{IoError::from_os_code(ENOENT)}}, "io error: No such file or directory (os error 2)"},
        {{Io{IoError::other("failed to write whole buffer")}}, "io error: failed to write whole buffer"},
    };
    for (const auto& c : cases) EXPECT_EQ(display_text(c.error), c.text);
    EXPECT_EQ(EngineError{Cancelled{}}.value.index(), 6u);
}

}  // namespace
}  // namespace qm::engine
