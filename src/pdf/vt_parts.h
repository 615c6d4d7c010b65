#pragma once
// PDF/VT document-part metadata (ISO 16612-2): the /DPM entries of the DPart hierarchy.

#include <string>
#include <string_view>

#include "pdf/vt_job.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

// InvalidInput "PDF_VT_JOB_INVALID: {message}".
[[nodiscard]] WriterIoError vt_job_invalid_error(std::string_view message);
// " /DPM << /Quillmark << /ID {id} /Metadata {map} >> >>".
[[nodiscard]] std::string format_dpm_entry(std::string_view id, const DpmMap& metadata);
[[nodiscard]] std::string format_dpm_dictionary(const DpmMap& metadata);
// Nested lists and maps are bounded in depth by the job's validation.
[[nodiscard]] std::string format_dpm_value(const DpmValue& value);

}  // namespace qm::pdf
