#include "pdf/vt_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace qm::pdf {
namespace {

DpmValue text(std::string s) { return DpmValue{std::move(s)}; }
DpmValue real(double d) { return DpmValue{d}; }

// A scalar nested inside `levels` single-entry maps below the root map.
DpmMap nested(std::uint32_t levels) {
    DpmValue value = text("leaf");
    for (std::uint32_t i = 0; i < levels; ++i) value = DpmValue{DpmMap{{"k", value}}};
    return DpmMap{{"k", value}};
}

PdfVtJob valid_job() {
    return PdfVtJob{"job-1",
                    {{"Recipients", DpmValue{std::int64_t{2}}}},
                    {PdfVtRecord{"r1", {}, {PdfVtDocument{"d1", {}}, PdfVtDocument{"d2", {}}}},
                     PdfVtRecord{"r2", {{"Flag", DpmValue{true}}}, {PdfVtDocument{"d1", {}}}}}};
}

std::string message_of(const PdfVtJob& job) {
    auto result = validate_vt_job_records(job);
    return result.is_ok() ? "ok" : result.error().message;
}

TEST(VtJob, ValidatesIdsStructureAndMetadata) {
    const struct {
        const char* label;
        std::function<void(PdfVtJob&)> change;
        std::string expected;
    } cases[] = {
        {"valid", [](PdfVtJob&) {}, "ok"},
        {"no records", [](PdfVtJob& j) { j.records.clear(); }, "ok"},
        {"blank job id", [](PdfVtJob& j) { j.id = "\t "; }, "PDF_VT_JOB_INVALID: IDs must be nonempty strings of at most 4096 bytes"},
        {"long id", [](PdfVtJob& j) { j.records[0].id = std::string(4097, 'x'); },
         "PDF_VT_JOB_INVALID: IDs must be nonempty strings of at most 4096 bytes"},
        {"4096-byte id", [](PdfVtJob& j) { j.records[0].id = std::string(4096, 'x'); }, "ok"},
        {"duplicate record", [](PdfVtJob& j) { j.records[1].id = "r1"; }, "PDF_VT_JOB_INVALID: record IDs must be unique"},
        {"record without documents", [](PdfVtJob& j) { j.records[1].documents.clear(); },
         "PDF_VT_JOB_INVALID: each record requires at least one document"},
        {"duplicate document", [](PdfVtJob& j) { j.records[0].documents[1].id = "d1"; },
         "PDF_VT_JOB_INVALID: document IDs must be unique within a record"},
        {"empty key", [](PdfVtJob& j) { j.metadata = {{"", text("x")}}; },
         "PDF_VT_JOB_INVALID: DPM keys must contain 1 through 127 UTF-8 bytes"},
        {"128-byte key", [](PdfVtJob& j) { j.records[0].metadata = {{std::string(128, 'k'), text("x")}}; },
         "PDF_VT_JOB_INVALID: DPM keys must contain 1 through 127 UTF-8 bytes"},
        {"long text", [](PdfVtJob& j) { j.records[0].documents[0].metadata = {{"t", text(std::string(65537, 'a'))}}; },
         "PDF_VT_JOB_INVALID: DPM strings must be at most 65536 bytes"},
        {"65536-byte text", [](PdfVtJob& j) { j.metadata = {{"t", text(std::string(65536, 'a'))}}; }, "ok"},
        {"real too large", [](PdfVtJob& j) { j.metadata = {{"r", real(1e39)}}; },
         "PDF_VT_JOB_INVALID: DPM real values must be finite and within the PDF reader's single-precision range"},
        {"real too small", [](PdfVtJob& j) { j.metadata = {{"r", real(1e-50)}}; },
         "PDF_VT_JOB_INVALID: DPM real values must be finite and within the PDF reader's single-precision range"},
        {"nan", [](PdfVtJob& j) { j.metadata = {{"r", real(std::nan(""))}}; },
         "PDF_VT_JOB_INVALID: DPM real values must be finite and within the PDF reader's single-precision range"},
        {"zeros", [](PdfVtJob& j) { j.metadata = {{"a", real(0.0)}, {"b", real(-0.0)}}; }, "ok"},
        {"largest float", [](PdfVtJob& j) { j.metadata = {{"r", real(std::numeric_limits<float>::max())}}; }, "ok"},
        {"depth 16", [](PdfVtJob& j) { j.metadata = nested(15); }, "ok"},
        {"depth 17", [](PdfVtJob& j) { j.metadata = nested(16); },
         "PDF_VT_JOB_INVALID: DPM exceeds depth 16 or 10000 values per node"},
    };
    for (const auto& c : cases) {
        PdfVtJob job = valid_job();
        c.change(job);
        EXPECT_EQ(message_of(job), c.expected) << c.label;
    }
}

TEST(VtJob, ValueBudgetIsPerTree) {
    DpmMap map;
    for (int i = 0; i < 9999; ++i) map.emplace("k" + std::to_string(i), DpmValue{std::int64_t{i}});
    PdfVtJob job = valid_job();
    job.metadata = map;
    job.records[0].metadata = map;  // a fresh budget for every node
    EXPECT_EQ(message_of(job), "ok");
    job.metadata.emplace("one-more", DpmValue{false});
    EXPECT_EQ(message_of(job), "PDF_VT_JOB_INVALID: DPM exceeds depth 16 or 10000 values per node");
}

}  // namespace
}  // namespace qm::pdf
