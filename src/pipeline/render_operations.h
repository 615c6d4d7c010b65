#pragma once
// The engine's operations that render one HTML document: preparation, the render pipeline and
// the PDF writer, with the debug summary recorded under the operation's name once its output
// exists. They run without the interpreter lock and touch no Python object. A render resolves
// each image reference once, in one asset table that its painters and its writer read as well;
// local files are served only from the registered bundle (its file-access policy).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_filesystem_policy.h"
#include "assets/asset_table.h"
#include "base/result.h"
#include "canvas/display_list.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "fonts/glyph_report.h"
#include "pdf/pdf_document_writer.h"
#include "pipeline/render_pipeline.h"

namespace qm::pipeline {

using pdf::PdfBytes;

// The file-access policy of the engine's renders: local files only from the registered bundle.
// Built once per call and shared by every thread of it.
[[nodiscard]] std::shared_ptr<const assets::AssetFilesystemPolicy> engine_file_policy(const engine::PdfEngine& engine);

// prepare_document with the policy installed for the @font-face sources it reads.
[[nodiscard]] std::shared_ptr<const PreparedDocument> prepare_under_policy(
    const engine::PdfEngine& engine, const std::shared_ptr<const assets::AssetFilesystemPolicy>& policy,
    std::string_view css, std::optional<std::size_t> doc_id);

// One document through the pipeline, with the asset table its images come from.
struct RenderedDocument {
    PipelineOutput output;
    std::shared_ptr<const assets::AssetTable> assets;
};

// A render's own asset table over the engine's bundle.
[[nodiscard]] std::shared_ptr<assets::AssetTable> new_asset_table(
    const engine::PdfEngine& engine, const std::shared_ptr<const assets::AssetFilesystemPolicy>& policy);

// Safe to call on several threads at once with one prepared document and one policy.
[[nodiscard]] Result<RenderedDocument, engine::EngineError> render_prepared_document(
    const engine::PdfEngine& engine, const std::shared_ptr<const assets::AssetFilesystemPolicy>& policy,
    std::size_t doc_id, std::string_view html, const PreparedDocument& prepared, fonts::GlyphReport* glyph_report,
    PageReaders readers = PageReaders::Any);

// Preparation and pipeline; the page data is dropped. No debug summary.
[[nodiscard]] Result<canvas::Document, engine::EngineError> render_document(const engine::PdfEngine& engine,
                                                                            std::string_view html,
                                                                            std::string_view css);

// "render_to_buffer".
[[nodiscard]] Result<PdfBytes, engine::EngineError> render_to_buffer(const engine::PdfEngine& engine,
                                                                     std::string_view html, std::string_view css);

// What a render hands back beside the PDF; each side result is present when it was asked for
// (the page data and template bindings also need the engine option that makes them).
struct SideResults {
    bool glyph_report = false;
    bool template_bindings = false;
    bool document = false;
};

struct PageDataRender {
    PdfBytes pdf;
    std::optional<PageData> page_data;
    std::optional<fonts::GlyphReport> glyph_report;
    std::optional<TemplateBindings> template_bindings;
    std::optional<canvas::Document> document;
};

// The buffer renders with side results, the debug summary recorded under `operation`. With the
// document asked for, the pages are first recorded as "render_to_document_with_glyph_report".
[[nodiscard]] Result<PageDataRender, engine::EngineError> render_with_page_data(const engine::PdfEngine& engine,
                                                                              std::string_view html,
                                                                              std::string_view css,
                                                                              SideResults wanted,
                                                                              std::string_view operation);

// Runs `write` on a 1 MiB buffered sink over a temporary file beside `output_path`, flushes it and
// renames it over the path; on any failure (or exception) the temporary file is removed and an
// existing file at the path stays as it was. The result is what `write` gives.
using FileWrite = std::function<Result<std::uint64_t, engine::EngineError>(pdf::PdfFileSink& sink)>;
[[nodiscard]] Result<std::uint64_t, engine::EngineError> write_replacing_file(const std::string& output_path,
                                                                            const FileWrite& write);

// "render_to_writer": the PDF goes to a temporary file beside `output_path` that replaces it
// only once the whole PDF was written and flushed, so a failed render leaves an existing file as
// it was. The output directory is checked before anything is rendered. Returns the bytes written.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> render_to_file(const engine::PdfEngine& engine,
                                                                        std::string_view html, std::string_view css,
                                                                        const std::string& output_path);

using PngBytes = std::vector<std::uint8_t>;

// "render_image_pages": one PNG per page of the rendered document at `dpi` (0 means 150), on an
// opaque white background. The performance log gets the span and page count "raster".
[[nodiscard]] Result<std::vector<PngBytes>, engine::EngineError> render_image_pages(const engine::PdfEngine& engine,
                                                                                  std::string_view html,
                                                                                  std::string_view css,
                                                                                  std::uint32_t dpi);

// The page file prefix: absent, empty or white-space-only text gives "render"; any other text is
// used as it is, unless it could name a file outside the output directory (a '/', '..' or a NUL
// in it), which is refused with the message.
[[nodiscard]] Result<std::string, std::string> page_image_prefix(const std::optional<std::string>& prefix);

// Writes "{prefix}_page{n}.png" (n from 1) into `directory`, creating it and its missing parents
// first; returns the paths written. The first failure ends the writes and leaves no partial file;
// the files written before it stay.
[[nodiscard]] Result<std::vector<std::string>, engine::EngineError> write_page_image_files(
    const std::string& directory, std::string_view prefix, const std::vector<PngBytes>& images);

}  // namespace qm::pipeline
