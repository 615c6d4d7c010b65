#pragma once
// Reading the PDF/VT job option from Python: a dict of "id", "metadata" and "records", each
// record a dict of "id", "metadata" and "documents", each document a dict of "id" and
// "metadata"; metadata trees of texts, booleans, numbers, lists and dicts.

#include <optional>

#include "boundary/boundary_error.h"
#include "pdf/vt_job.h"

namespace qm::boundary {

// None gives no job. The converted job is validated before it is returned.
[[nodiscard]] BResult<std::optional<pdf::PdfVtJob>> vt_job_records_from_py(PyObject* object);

}  // namespace qm::boundary
