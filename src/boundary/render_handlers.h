#pragma once
// The PdfEngine methods that render one document: the PDF as bytes or into a file, and with the
// page data and glyph report beside it. Each releases the interpreter lock for the render and
// converts the side results with the lock held.

#include "boundary/boundary_error.h"
#include "engine/engine_build.h"
#include "fonts/glyph_report.h"
#include "pipeline/page_data_layers.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_pdf(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_to_file(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_page_data(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_glyph_report(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_page_data_and_glyph_report(engine::PdfEngine& engine, PyObject* args);

// {"page_count": n, "pages": [{"page": 1, key: value, ...}, ...], "totals": {key: value}}.
[[nodiscard]] BResult<PyRef> page_data_to_dict(const pipeline::PageData& data);
// [{"codepoint", "char", "fonts_tried", "count"}, ...] by ascending code point.
[[nodiscard]] BResult<PyRef> glyph_report_to_list(const fonts::GlyphReport& report);

}  // namespace qm::boundary
