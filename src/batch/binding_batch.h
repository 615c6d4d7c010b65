#pragma once
// A compiled document rendered once per record with the record's values in its page-local
// "{{slot}}" texts, all records in one PDF. The layout is not redone: each page's static
// commands are written once as a shared content stream, and each record adds per page a small
// stream with its slot texts, filled from a byte template where the slot texts survive
// rendering as whole literals, else rendered from the page's binding commands.

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "batch/compiled_document.h"
#include "engine/engine_error.h"
#include "pdf/binding_plan.h"
#include "pdf/pdf_sink.h"

namespace qm::batch {

// `columns` in slot order, each of `rows` values. The byte count of the PDF.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> run_compiled_binding_batch(const CompiledDocument& document,
                                                                                   std::size_t rows,
                                                                                   const pdf::SlotColumns& columns,
                                                                                   pdf::PdfSink& sink);

}  // namespace qm::batch
