#pragma once
// Document-part metadata (DPM) of an existing PDF/VT file read back into the job model's values.

#include <cstdint>
#include <optional>

#include "pdf/vt_job.h"
#include "pdfread/object.h"

namespace qm::pdfread {

// Values below this level are not read, so a tree read back has at most 19 levels.
inline constexpr std::uint32_t kDpmReadMaxDepth = 18;

// Booleans, integers, finite reals, names (lossy UTF-8), text strings, arrays and dictionaries
// with UTF-8 keys. Null, streams, references, a level below 18 and a container holding anything
// of that give none.
[[nodiscard]] std::optional<pdf::DpmValue> dpm_value_from_pdf_object(const PdfObject& object, std::uint32_t depth);

}  // namespace qm::pdfread
