#pragma once
// PDF/VT job declarations: one job made of records made of documents, each level with an id and
// document-part metadata (DPM), and the limits every DPM tree must respect.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

inline constexpr std::uint32_t kDpmMaxDepth = 16;
inline constexpr std::uint32_t kDpmValueBudget = 9999;  // values below one root map
inline constexpr std::size_t kDpmMaxKeyBytes = 127;
inline constexpr std::size_t kDpmMaxTextBytes = 65536;
inline constexpr std::size_t kVtMaxIdBytes = 4096;

struct DpmValue;
// Ordered by the keys' bytes, each key once.
using DpmMap = std::map<std::string, DpmValue>;
using DpmList = std::vector<DpmValue>;

// Alternatives in the order of their tags: text, integer, real, boolean, list, map.
struct DpmValue {
    std::variant<std::string, std::int64_t, double, bool, DpmList, DpmMap> value;
    friend bool operator==(const DpmValue&, const DpmValue&) = default;
};

struct PdfVtDocument {
    std::string id;
    DpmMap metadata;
    friend bool operator==(const PdfVtDocument&, const PdfVtDocument&) = default;
};

struct PdfVtRecord {
    std::string id;
    DpmMap metadata;
    std::vector<PdfVtDocument> documents;
    friend bool operator==(const PdfVtRecord&, const PdfVtRecord&) = default;
};

struct PdfVtJob {
    std::string id;
    DpmMap metadata;
    std::vector<PdfVtRecord> records;
    friend bool operator==(const PdfVtJob&, const PdfVtJob&) = default;
};

// Checks a metadata map whose entries sit at depth + 1; the budget counts down the values.
[[nodiscard]] Result<Unit, WriterIoError> check_dpm_map(const DpmMap& map, std::uint32_t depth,
                                                       std::uint32_t& budget);
[[nodiscard]] Result<Unit, WriterIoError> check_dpm_value(const DpmValue& value, std::uint32_t depth,
                                                         std::uint32_t& budget);

// Ids, their uniqueness, a document in every record and every metadata tree; the first fault
// is a "PDF_VT_JOB_INVALID: ..." invalid-input error.
[[nodiscard]] Result<Unit, WriterIoError> validate_vt_job_records(const PdfVtJob& job);

}  // namespace qm::pdf
