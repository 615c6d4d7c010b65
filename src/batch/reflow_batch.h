#pragma once
// A compiled document laid out anew for every record: each record's values are bound into a
// worker's own copy of the template DOM (text slots and trusted HTML fragments), the copy is
// rendered in full on that worker, and the calling thread writes the records in order into one
// PDF. Every record has its own page count; the bytes do not depend on the number of workers.

#include <cstdint>

#include "base/result.h"
#include "batch/compiled_document.h"
#include "engine/engine_error.h"
#include "pdf/binding_plan.h"
#include "pdf/pdf_sink.h"

namespace qm::batch {

// `columns` in the program's slot order, all of one length (the record count). `compact` selects
// the compact page compression. The byte count of the PDF.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> run_compiled_reflow_batch(const CompiledDocument& document,
                                                                                  const ReflowProgram& program,
                                                                                  const pdf::SlotColumns& columns,
                                                                                  bool compact, pdf::PdfSink& sink);

}  // namespace qm::batch
