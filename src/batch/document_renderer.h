#pragma once
// What a batch needs of a render, handed in by the caller that owns the render pipeline: a
// stylesheet prepared once, documents rendered with it, and the debug summary written once an
// operation's output exists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "assets/asset_table.h"
#include "base/result.h"
#include "canvas/display_list.h"
#include "engine/engine_error.h"
#include "paginate/page_data_totals.h"
#include "pdf/compiled_text.h"

namespace qm::batch {

// A record drawn from a compiled flow program: the program's display document with the
// record's texts in place of the program's.
struct PatchedRecord {
    std::shared_ptr<const canvas::Document> display;
    std::uint32_t program_id = 0;
    std::vector<std::vector<pdf::CompiledTextOverride>> page_overrides;
    // Every page's content, when a worker could assemble them all from the writer's programs.
    std::optional<std::vector<pdf::EncodedPageStream>> encoded_pages = std::nullopt;
    std::vector<pdf::SlotFontUse> slot_fonts = {};
};

// One document of a batch, with the asset table its images come from.
struct RenderedDocument {
    canvas::Document document;
    // Present when the engine has a paginated context.
    std::optional<paginate::PageDataTotals> page_data;
    std::shared_ptr<const assets::AssetTable> assets;
    // When present, the document is drawn from it and `document` stays empty.
    std::optional<PatchedRecord> patched = std::nullopt;
    // The thread whose allocations hold the document, set where a batch renders on workers.
    std::thread::id rendered_on = {};
};

[[nodiscard]] inline std::size_t rendered_page_count(const RenderedDocument& rendered) {
    return rendered.patched ? rendered.patched->display->pages.size() : rendered.document.pages.size();
}

using DocumentRender =
    std::function<Result<RenderedDocument, engine::EngineError>(std::size_t index, std::string_view html)>;

// A stylesheet prepared once. Both renders are safe to call on several threads at once.
struct PreparedStyle {
    // The page size of the first page template, if any.
    std::optional<canvas::Size> first_template_page_size;
    // Document `index` through the whole pipeline.
    DocumentRender render;
    // Document `index` with its pages rebuilt from its compiled output alone.
    DocumentRender replay;
};

struct DocumentRenderer {
    // `doc_id` names the only document the stylesheet styles, if there is one.
    std::function<PreparedStyle(std::string_view css, std::optional<std::size_t> doc_id)> prepare;
    // Records the debug summary under the operation's name.
    std::function<void(std::string_view operation)> write_debug_summary;
};

}  // namespace qm::batch
