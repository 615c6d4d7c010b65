#pragma once
// The PdfEngine methods that render one document: the PDF as bytes or into a file, and with the
// page data, template bindings, glyph report or reading-order trace beside it, or the
// reading-order trace alone. Each releases the interpreter lock for the render and
// converts the side results with the lock held.

#include "boundary/boundary_error.h"
#include "engine/engine_build.h"
#include "fonts/glyph_report.h"
#include "pipeline/render_pipeline.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> render_pdf(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_to_file(engine::PdfEngine& engine, PyObject* args);
// (html, css, dpi) -> list of PNG bytes, one per page.
[[nodiscard]] BResult<PyRef> render_image_pages(engine::PdfEngine& engine, PyObject* args);
// (html, css, directory, dpi, prefix or None) -> list of the written file paths.
[[nodiscard]] BResult<PyRef> render_image_pages_to_dir(engine::PdfEngine& engine, PyObject* args);
// Items: PDF path, dpi. One PNG per page of the finished file.
[[nodiscard]] BResult<PyRef> render_finalized_pdf_image_pages(engine::PdfEngine& engine, PyObject* args);
// Items: PDF path, directory, dpi, file prefix or None. The paths written.
[[nodiscard]] BResult<PyRef> render_finalized_pdf_image_pages_to_dir(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_page_data(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_glyph_report(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_page_data_and_glyph_report(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_page_data_and_template_bindings(engine::PdfEngine& engine,
                                                                            PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_page_data_and_template_bindings_and_glyph_report(
    engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> render_pdf_with_glyph_report_and_render_time_reading_order_trace(
    engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> export_render_time_reading_order_trace(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> export_render_time_pagination_trace(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> export_render_time_structure_trace(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> export_render_time_font_resolution_trace(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> export_render_time_asset_resolution_trace(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> export_render_time_typography_drift_trace(engine::PdfEngine& engine, PyObject* args);
[[nodiscard]] BResult<PyRef> export_render_time_region_text_alignment_trace(engine::PdfEngine& engine,
                                                                            PyObject* args);
// Renders with the template bindings and plans, per page, which page of which catalog template
// goes under it.
[[nodiscard]] BResult<PyRef> plan_template_compose(engine::PdfEngine& engine, PyObject* args);

// {"page_count": n, "pages": [{"page": 1, key: value, ...}, ...], "totals": {key: value}}.
[[nodiscard]] BResult<PyRef> page_data_to_dict(const pipeline::PageData& data);
// [{"codepoint", "char", "fonts_tried", "count"}, ...] by ascending code point.
[[nodiscard]] BResult<PyRef> glyph_report_to_list(const fonts::GlyphReport& report);
// [{"page_index", "page", "page_template_name", "feature_hits", "template_id", "source"}, ...].
[[nodiscard]] BResult<PyRef> template_bindings_to_list(const pipeline::TemplateBindings& bindings);

}  // namespace qm::boundary
