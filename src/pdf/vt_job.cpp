#include "pdf/vt_job.h"

#include <cmath>
#include <limits>
#include <set>

#include "base/keyword_text.h"

namespace qm::pdf {
namespace {

WriterIoError job_invalid(std::string_view reason) {
    return WriterIoError::invalid_input("PDF_VT_JOB_INVALID: " + std::string(reason));
}

constexpr std::string_view kTooLarge = "DPM exceeds depth 16 or 10000 values per node";

// The reader holds reals in single precision: the value must survive the narrowing.
bool real_fits_single_precision(double value) {
    if (!std::isfinite(value)) return false;
    constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());
    const double magnitude = std::fabs(value);
    // Half a unit in the last place above the largest float rounds to infinity.
    if (magnitude >= kFloatMax + std::ldexp(1.0, 103)) return false;
    if (magnitude > kFloatMax) return true;
    return value == 0.0 || static_cast<float>(value) != 0.0f;
}

Result<Unit, WriterIoError> check_id(const std::string& id) {
    if (id.size() > kVtMaxIdBytes || trim_white_space(id).empty()) {
        return make_err(job_invalid("IDs must be nonempty strings of at most 4096 bytes"));
    }
    return Unit{};
}

Result<Unit, WriterIoError> check_metadata(const DpmMap& metadata) {
    std::uint32_t budget = kDpmValueBudget;
    return check_dpm_map(metadata, 0, budget);
}

}  // namespace

Result<Unit, WriterIoError> check_dpm_map(const DpmMap& map, std::uint32_t depth, std::uint32_t& budget) {
    for (const auto& [key, value] : map) {
        if (key.empty() || key.size() > kDpmMaxKeyBytes) {
            return make_err(job_invalid("DPM keys must contain 1 through 127 UTF-8 bytes"));
        }
        TRY(check_dpm_value(value, depth + 1, budget));
    }
    return Unit{};
}

Result<Unit, WriterIoError> check_dpm_value(const DpmValue& value, std::uint32_t depth, std::uint32_t& budget) {
    if (depth > kDpmMaxDepth || budget == 0) return make_err(job_invalid(kTooLarge));
    --budget;
    if (const auto* text = std::get_if<std::string>(&value.value)) {
        if (text->size() > kDpmMaxTextBytes) return make_err(job_invalid("DPM strings must be at most 65536 bytes"));
    } else if (const auto* real = std::get_if<double>(&value.value)) {
        if (!real_fits_single_precision(*real)) {
            return make_err(
                job_invalid("DPM real values must be finite and within the PDF reader's single-precision range"));
        }
    } else if (const auto* list = std::get_if<DpmList>(&value.value)) {
        for (const DpmValue& item : *list) TRY(check_dpm_value(item, depth + 1, budget));
    } else if (const auto* map = std::get_if<DpmMap>(&value.value)) {
        TRY(check_dpm_map(*map, depth, budget));
    }
    return Unit{};
}

Result<Unit, WriterIoError> validate_vt_job_records(const PdfVtJob& job) {
    TRY(check_id(job.id));
    TRY(check_metadata(job.metadata));
    std::set<std::string_view> record_ids;
    for (const PdfVtRecord& record : job.records) {
        TRY(check_id(record.id));
        if (!record_ids.insert(record.id).second) return make_err(job_invalid("record IDs must be unique"));
        TRY(check_metadata(record.metadata));
        if (record.documents.empty()) return make_err(job_invalid("each record requires at least one document"));
        std::set<std::string_view> document_ids;
        for (const PdfVtDocument& document : record.documents) {
            TRY(check_id(document.id));
            if (!document_ids.insert(document.id).second) {
                return make_err(job_invalid("document IDs must be unique within a record"));
            }
            TRY(check_metadata(document.metadata));
        }
    }
    return Unit{};
}

}  // namespace qm::pdf
