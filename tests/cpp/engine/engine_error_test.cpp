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
        {{OutputFailure{"PDF output exceeds the 9999999999-byte cross-reference limit"}},
         "pdf output error: PDF output exceeds the 9999999999-byte cross-reference limit"},
        {{InvalidConfiguration{"x"}, 57}, "document 57: invalid configuration: x"},
        {{NoDocuments{}, 0}, "document 0: no documents provided to merge"},
    };
    for (const auto& c : cases) EXPECT_EQ(display_text(c.error), c.text);
    EXPECT_EQ(EngineError{Cancelled{}}.value.index(), 6u);
}

// Only a failing byte sink is an I/O error; a refusal of the writer names its real kind.
TEST(EngineError, WriterErrorsByKind) {
    using pdf::WriterIoError;
    using pdf::WriterIoErrorKind;
    const struct {
        WriterIoError error;
        std::string text;
    } cases[] = {
        {WriterIoError::invalid_input("pdfua1 requires embedded fonts"),
         "invalid configuration: pdfua1 requires embedded fonts"},
        {{WriterIoErrorKind::NotFound, "font not found in registry: X"}, "asset error: font not found in registry: X"},
        {WriterIoError::invalid_data("group rasterization failed"), "pdf output error: group rasterization failed"},
        {{WriterIoErrorKind::WriteZero, "failed to write whole buffer"}, "io error: failed to write whole buffer"},
        {{WriterIoErrorKind::Other, "No space left on device"}, "io error: No space left on device"},
    };
    for (const auto& c : cases) EXPECT_EQ(display_text(writer_error(c.error)), c.text);
}

TEST(EngineError, ADocumentIndexIsKeptOnceSet) {
    const EngineError error = in_document(3, in_document(7, EngineError{Cancelled{}}));
    EXPECT_EQ(display_text(error), "document 7: operation cancelled");
}

}  // namespace
}  // namespace qm::engine
