#pragma once
// A compiled document: an HTML document rendered once and kept with everything needed to write
// it again, as it is, as repeated copies, or with a record's values bound to its "{{slot}}"
// placeholders. It is immutable once compiled, so any number of renders may read it at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_table.h"
#include "base/result.h"
#include "batch/compiled_text_encoding.h"
#include "batch/document_renderer.h"
#include "batch/reflow_link_cache.h"
#include "canvas/display_list.h"
#include "engine/engine_build.h"
#include "engine/engine_error.h"
#include "fonts/registry.h"
#include "html/dom.h"
#include "html/html_template.h"
#include "pdf/binding_plan.h"
#include "pdf/document_options.h"
#include "pdf/pdf_sink.h"
#include "trace/event_log.h"

namespace qm::batch {

// A binding mechanism that the document does not use, one that is ready, or the reason why it
// cannot be used (reported when a render asks for it).
template <typename Plan>
using PlanState = std::variant<std::monostate, std::shared_ptr<const Plan>, std::shared_ptr<const std::string>>;

// Renders a record's DOM as document `index` with the stylesheet, page templates and engine
// settings of the compilation. Safe to call on several threads at once.
using RecordRender =
    std::function<Result<RenderedDocument, engine::EngineError>(std::size_t index, const html::NodeRef& dom)>;

struct ReflowRendering {
    RecordRender render_record;
    // The size of the first page template: the page size of every record.
    std::optional<canvas::Size> page_size;
};

// The DOM lowered for re-rendering with bound values.
struct ReflowProgram {
    ReflowRendering rendering;
    html::HtmlTemplateNode root;
    std::vector<std::string> slot_names;  // ascending byte order; the position is the column
    std::uint32_t node_count = 0;
    std::uint32_t text_binding_count = 0;
    std::uint32_t html_binding_count = 0;
    // Changed by successful reflow batches only; batches running at once each start from what
    // they load, and the last to finish stores its own.
    std::shared_ptr<ReflowLinkCache> link_cache = std::make_shared<ReflowLinkCache>();
};

struct CompiledDocument {
    PlanState<pdf::BindingCommandPlan> binding_plan;
    PlanState<ReflowProgram> reflow_plan;
    // The page slots in ascending byte order: the order of the binding columns.
    std::vector<std::string> compiled_slots;
    pdf::PdfDocumentOptions options;
    std::shared_ptr<const canvas::Document> display_document;
    // The images the display document draws, as its render resolved them.
    std::shared_ptr<const assets::AssetTable> assets;
    std::shared_ptr<const fonts::FontRegistry> font_registry;
    std::shared_ptr<trace::EventLog> jit_event_log;
    std::shared_ptr<trace::EventLog> perf_event_log;
    // The digit tables of the document's faces, kept for every batch rendered from it.
    mutable std::shared_ptr<CompiledTextCaches> text_caches = std::make_shared<CompiledTextCaches>();
    std::uint64_t compile_time_ns = 0;
    std::uint32_t command_count = 0;
};

// The prototype render of a parsed document with its stylesheet, handed down by the caller that
// owns the render pipeline.
struct PrototypeRender {
    canvas::Document document;
    std::shared_ptr<const assets::AssetTable> assets;
    ReflowRendering reflow;
};
using PrototypeRenderer = std::function<Result<PrototypeRender, engine::EngineError>(
    const html::NodeRef& dom, std::string_view css)>;

// Renders the prototype and prepares both binding mechanisms. Only a failing prototype render
// fails the compilation; what makes a mechanism unusable is kept as its reason.
[[nodiscard]] Result<std::shared_ptr<const CompiledDocument>, engine::EngineError> compile_document(
    const engine::PdfEngine& engine, const PrototypeRenderer& render_prototype, std::string_view html,
    std::string_view css);

// The reflow program of a DOM, absent when nothing in it binds, or the first reason why its
// bindings cannot reflow.
[[nodiscard]] PlanState<ReflowProgram> scan_reflow_bindings(const html::NodeRef& document,
                                                           ReflowRendering rendering);

// The display document written once.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> write_compiled_document(const CompiledDocument& document,
                                                                                pdf::PdfSink& sink);

// `count` copies of the display document in one PDF ("no documents provided to merge" for 0).
// Untagged output stores each page's content once and lets every copy's page draw it; a tagged
// profile writes every copy in full, since each copy has its own structure.
[[nodiscard]] Result<std::uint64_t, engine::EngineError> write_compiled_copies(const CompiledDocument& document,
                                                                              std::uint32_t count, pdf::PdfSink& sink);

}  // namespace qm::batch
