#include "batch/binding_batch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "batch/binding_columns.h"
#include "batch/compiled_writer.h"
#include "canvas/page_info.h"
#include "pdf/conformance_profile.h"
#include "pdf/font_names.h"

namespace qm::batch {

namespace {

// One display page ready for the records: its shared static stream and either a content
// template to fill or the binding commands to render per record.
struct PreparedBindingPage {
    std::optional<pdf::TextTemplate> content_template;
    std::uint32_t size_hint = 0;
    canvas::PageInfo info;
    std::uint32_t static_object = 0;
    std::uint32_t static_length = 0;
};

Result<Unit, engine::EngineError> refuse(std::string message) {
    return make_err(engine::writer_error(pdf::WriterIoError::invalid_input(std::move(message))));
}

Result<Unit, engine::EngineError> check_batch(const CompiledDocument& document, const pdf::BindingCommandPlan& plan,
                                              std::size_t rows, const pdf::SlotColumns& columns) {
    if (rows == 0 || plan.slot_index.empty() || columns.size() != plan.slot_index.size())
        return refuse("compiled binding batch requires non-empty, aligned slot columns");
    if (std::any_of(columns.begin(), columns.end(), [rows](const auto& column) { return column.size() != rows; }))
        return refuse("compiled binding columns have inconsistent row counts");
    if (pdf::emits_tagged_structure(document.options.pdf_profile))
        return refuse("compiled fixed-geometry bindings do not yet support tagged page structure");
    TRY(from_writer(pdf::check_embedded_font_requirements(document.display_document->pages,
                                                          document.font_registry.get(), document.options)));
    if (plan.pages.size() != document.display_document->pages.size())
        return refuse("compiled binding plan page count does not match its display document");
    return Unit{};
}

Result<PreparedBindingPage, engine::EngineError> prepare_page(pdf::PdfDocumentWriter& writer,
                                                              const CompiledDocument& document,
                                                              const pdf::BindingCommandPlan& plan,
                                                              std::uint32_t index) {
    const pdf::BindingPagePlan& page = plan.pages[index];
    const canvas::Size size = document.display_document->page_size;
    PreparedBindingPage prepared;
    prepared.info = canvas::page_info_from_commands(page.static_commands, size.width, size.height);
    const std::string content = TRY(from_writer(writer.write_page(page.static_commands, index)));
    prepared.static_object = writer.reserve_object_numbers(1);
    prepared.static_length = saturating_u32(content.size());
    TRY(from_writer(writer.write_stream_object(prepared.static_object, "", content)));
    // Text in an embedded font is written as glyph ids, so its placeholders never survive as bytes.
    if (pdf::slot_text_uses_registered_font(page.binding_commands, document.font_registry.get())) return prepared;
    const std::string rendered = TRY(from_writer(writer.render_page_content(page.binding_commands, index, prepared.info)));
    pdf::TextTemplate compiled = pdf::compile_text_template(rendered, plan.slot_index);
    if (compiled.slot_references == page.slot_occurrences) {
        prepared.size_hint = saturating_add(compiled.literal_bytes, 128u);
        prepared.content_template = std::move(compiled);
    }
    return prepared;
}

}  // namespace

Result<std::uint64_t, engine::EngineError> run_compiled_binding_batch(const CompiledDocument& document, std::size_t rows,
                                                                     const pdf::SlotColumns& columns,
                                                                     pdf::PdfSink& sink) {
    const std::shared_ptr<const pdf::BindingCommandPlan> plan =
        TRY(ready_plan(document.binding_plan, "compiled document has no binding command plan"));
    pdf::PdfDocumentWriter writer = TRY(begin_compiled_writer(document, sink));
    TRY(check_batch(document, *plan, rows, columns));
    writer.begin_document(0);
    std::vector<PreparedBindingPage> pages;
    pages.reserve(plan->pages.size());
    std::uint32_t largest_hint = 0;
    for (std::uint32_t index = 0; index < plan->pages.size(); ++index) {
        pages.push_back(TRY(prepare_page(writer, document, *plan, index)));
        largest_hint = std::max(largest_hint, pages.back().size_hint);
    }
    std::string record;
    record.reserve(largest_hint);
    const auto page_count = saturating_u32(pages.size());
    for (std::size_t row = 0; row < rows; ++row) {
        TRY(engine::unless_stopped());
        TRY(from_writer(writer.begin_job_record(page_count)));
        for (std::uint32_t index = 0; index < page_count; ++index) {
            const PreparedBindingPage& page = pages[index];
            if (page.content_template) {
                pdf::render_text_template(*page.content_template, columns, row, record);
            } else {
                const auto commands =
                    pdf::build_binding_page_commands(plan->pages[index].binding_commands, plan->slot_index, columns, row);
                record = TRY(from_writer(writer.render_page_content(commands, index, page.info)));
            }
            TRY(from_writer(writer.write_encoded_page(page.static_object, page.static_length, record, page.info)));
        }
    }
    return from_writer(std::move(writer).finish());
}

}  // namespace qm::batch
