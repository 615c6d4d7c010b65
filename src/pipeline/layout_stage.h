#pragma once
// The first stage of every render: the document's story built from its DOM, paginated into
// copies of the page templates and finished in place (page areas, canvas background, margin
// boxes). CSS that uses target-counter(), and the lazy layout strategy, repeat the pass until the
// pages stop changing, within a pass limit and, for the lazy strategy, a time budget.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_table.h"
#include "base/result.h"
#include "canvas/display_list.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "fonts/glyph_report.h"
#include "html/dom.h"
#include "paginate/page_template.h"
#include "paginate/pagination.h"
#include "pipeline/prepared_document.h"
#include "story/build_env.h"

namespace qm::pipeline {

// What a render lays out: HTML text, or a document the caller already parsed.
using DocumentSource = std::variant<std::string_view, html::NodeRef>;

// The one tree of a render's source, which every stage of the render reads and none changes.
struct SourceTree {
    html::NodeRef document;
    // How long the render took to parse it; nothing when the caller's document was parsed before.
    std::optional<double> parse_ms;
    // The length of the HTML text the render parsed it from; 0 for the caller's document.
    std::size_t parsed_bytes = 0;
};

// The caller's document, or the HTML text parsed.
[[nodiscard]] SourceTree parse_source(const DocumentSource& source);

// Who reads the pages of a render: anyone (the caller, traces, audits, batches, page images), or
// only the engine's PDF writer.
enum class PageReaders : std::uint8_t { Any, PdfWriter };

// Whether the readers read the pages' structure tags. The PDF writer reads them only under a
// profile that writes tagged structure; the JIT and performance logs count the pages' commands,
// a lazy layout compares passes by them and the compiled output is planned from them.
[[nodiscard]] bool reads_structure_tags(const engine::PdfEngine& engine, PageReaders readers);

struct LayoutOutcome {
    canvas::Document document;
    double story_ms = 0.0;   // summed over the passes
    double layout_ms = 0.0;  // pagination and finishing, summed over the passes
    // What the last pass's story could not build as written.
    story::BuildLosses story_losses;
};

// What the story builder reads of the engine, the prepared styles and the render's assets;
// `glyph_report` may be null. The styles must outlive the inputs.
[[nodiscard]] story::BuildInputs story_build_inputs(const engine::PdfEngine& engine, const PreparedStyles& styles,
                                                    fonts::GlyphReport* glyph_report,
                                                    std::optional<std::size_t> doc_id,
                                                    std::shared_ptr<assets::AssetTable> assets);

// An HTML snippet laid out into one frame of `frame` size at the top left of a page of `page`
// size; what does not fit is dropped. The body is transparent, so a body background of the
// document's CSS does not hide the page under a header or watermark.
[[nodiscard]] std::vector<canvas::CanvasCommand> render_overlay_html(const engine::PdfEngine& engine,
                                                                     const PreparedStyles& styles,
                                                                     std::string_view html, canvas::Size frame,
                                                                     canvas::Size page,
                                                                     fonts::GlyphReport* glyph_report,
                                                                     std::shared_ptr<assets::AssetTable> assets);

// The number of passes an engine allows: 1 when eager, the lazy maximum (at least 1) when lazy;
// CSS with target-counter() gets 4 when the limit is below 5.
[[nodiscard]] std::uint32_t layout_pass_limit(const engine::EngineSettings& settings, bool uses_target_counter);

// The layout signature: SipHash-1-3 of the document's debug text (page size and every command),
// with each shared text (an image source) written as a digest of its text.
[[nodiscard]] std::uint64_t layout_signature(const canvas::Document& document);

// The engine's error for a pagination that could not go on; its display text is the one users
// see: "no page template available", "flowable cannot fit on any page: {description}".
[[nodiscard]] engine::EngineError engine_error(const paginate::PaginationError& error);

// `glyph_report`, when given, receives the report of the pass that was kept. Every pass resolves
// its image references in the render's `assets`. A source parsed by the render has its parse
// logged with each pass's story, as the parse of text would be; the time counts once, with the
// first pass. The source is let go once the story of the last possible pass is built.
[[nodiscard]] Result<LayoutOutcome, engine::EngineError> run_layout_stage(
    const engine::PdfEngine& engine, std::size_t doc_id, SourceTree source,
    const std::vector<paginate::PageTemplate>& page_templates, const PreparedStyles& styles,
    fonts::GlyphReport* glyph_report, const std::shared_ptr<assets::AssetTable>& assets,
    PageReaders readers = PageReaders::Any);

}  // namespace qm::pipeline
