#include "batch/compiled_document.h"

#include <chrono>
#include <set>
#include <utility>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/quoted_text.h"
#include "base/slot_placeholders.h"
#include "batch/binding_columns.h"
#include "batch/compiled_writer.h"
#include "canvas/page_info.h"
#include "html/tokenizer.h"
#include "pdf/conformance_profile.h"
#include "pdf/font_names.h"

namespace qm::batch {

namespace {

std::string quoted_placeholder_names(const std::vector<SlotPlaceholder>& placeholders) {
    std::vector<std::string> names;
    names.reserve(placeholders.size());
    for (const SlotPlaceholder& placeholder : placeholders) names.push_back(placeholder.name);
    return quoted_name_list(names);
}

bool is_element_named_any(const html::NodeRef& node, std::string_view a, std::string_view b) {
    return node->is_element() && (node->is_element_named(a) || node->is_element_named(b));
}

std::optional<std::string_view> bind_html_attribute(const html::NodeRef& element) {
    for (const auto& [name, value] : element->attributes())
        if (ascii_lowercase(name) == html::kBindHtmlAttribute) return std::string_view(value);
    return std::nullopt;
}

// The first reason a bound element cannot be a reflow target, or nothing.
std::optional<std::string> bind_html_target_fault(const html::NodeRef& element, std::string_view value) {
    const std::string tag(element->local_name());
    if (!is_valid_slot_name(trim_white_space(value)))
        return "invalid data-qm-bind-html slot name " + quoted_text(value) + " on <" + tag + ">";
    if (is_element_named_any(element, "style", "script"))
        return "data-qm-bind-html is not supported on <" + tag + ">";
    bool in_body = element->is_element_named("body");
    for (auto up = html::Node::parent(element); up && !in_body; up = html::Node::parent(*up))
        in_body = (*up)->is_element() && (*up)->is_element_named("body");
    if (!in_body) return "data-qm-bind-html target <" + tag + "> must be inside the document body";
    for (const html::NodeRef& child : html::Node::children(element)) {
        const bool blank_text = child->is_text() && trim_white_space(child->text()).empty();
        if (child->kind() != html::NodeKind::Comment && !blank_text)
            return "data-qm-bind-html target <" + tag + "> must be empty apart from whitespace/comments";
    }
    return std::nullopt;
}

// The first reason a bound text cannot reflow, or nothing.
std::optional<std::string> bound_text_fault(const html::NodeRef& text, const std::vector<SlotPlaceholder>& names) {
    bool in_body = false;
    for (auto up = html::Node::parent(text); up; up = html::Node::parent(*up)) {
        if (!(*up)->is_element()) continue;
        if (is_element_named_any(*up, "style", "script"))
            return "compiled reflow bindings do not execute inside <" + std::string((*up)->local_name()) +
                   "> text: " + quoted_placeholder_names(names);
        in_body = in_body || (*up)->is_element_named("body");
    }
    if (!in_body) return "compiled reflow bindings must be inside the document body: " + quoted_placeholder_names(names);
    return std::nullopt;
}

std::shared_ptr<const std::string> reason(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

std::uint32_t count_commands(const canvas::Document& document) {
    std::uint32_t total = 0;
    for (const canvas::Page& page : document.pages) total = saturating_add(total, saturating_u32(page.commands.size()));
    return total;
}

std::vector<std::string> page_slot_names(const canvas::Document& document) {
    std::set<std::string> names;
    for (const canvas::Page& page : document.pages) {
        for (const canvas::CanvasCommand& command : page.commands) {
            const std::string* text = nullptr;
            if (const auto* plain = command.get_if<canvas::DrawString>()) text = &plain->text;
            else if (const auto* transformed = command.get_if<canvas::DrawStringTransformed>()) text = &transformed->text;
            if (text == nullptr) continue;
            for (SlotPlaceholder& placeholder : find_slot_placeholders(*text)) names.insert(std::move(placeholder.name));
        }
    }
    return {names.begin(), names.end()};
}

}  // namespace

PlanState<ReflowProgram> scan_reflow_bindings(const html::NodeRef& document, ReflowRendering rendering) {
    std::set<std::string> names;
    std::uint32_t nodes = 1;  // the document node
    std::uint32_t text_bindings = 0, html_bindings = 0;
    std::vector<html::NodeRef> stack;
    html::dom_seed_with_children(stack, document);
    while (const std::optional<html::NodeRef> node = html::dom_descendants_next(stack)) {
        nodes = saturating_add(nodes, 1u);
        switch ((*node)->kind()) {
            case html::NodeKind::Comment: {
                const auto found = find_slot_placeholders((*node)->text());
                if (!found.empty())
                    return reason("compiled reflow bindings do not execute inside HTML comments: " +
                                  quoted_placeholder_names(found));
                break;
            }
            case html::NodeKind::Text: {
                const auto found = find_slot_placeholders((*node)->text());
                if (found.empty()) break;
                if (auto fault = bound_text_fault(*node, found)) return reason(std::move(*fault));
                text_bindings = saturating_add(text_bindings, 1u);
                for (const SlotPlaceholder& placeholder : found) names.insert(placeholder.name);
                break;
            }
            case html::NodeKind::Element: {
                if (const auto value = bind_html_attribute(*node)) {
                    if (auto fault = bind_html_target_fault(*node, *value)) return reason(std::move(*fault));
                    html_bindings = saturating_add(html_bindings, 1u);
                    names.insert(std::string(trim_white_space(*value)));
                }
                for (const auto& [attribute, value] : (*node)->attributes()) {
                    const auto found = find_slot_placeholders(value);
                    if (!found.empty())
                        return reason("compiled reflow bindings currently support text nodes only; attribute " +
                                      attribute + " on <" + std::string((*node)->local_name()) + "> contains " +
                                      quoted_placeholder_names(found));
                }
                break;
            }
            default: break;
        }
    }
    if (names.empty()) return std::monostate{};
    auto program = std::make_shared<ReflowProgram>();
    program->rendering = std::move(rendering);
    program->slot_names.assign(names.begin(), names.end());
    html::SlotIndexMap slots;
    for (std::size_t i = 0; i < program->slot_names.size(); ++i) slots.emplace(program->slot_names[i], i);
    program->root = html::lower_bind_html_slots(document, slots);
    program->node_count = nodes;
    program->text_binding_count = text_bindings;
    program->html_binding_count = html_bindings;
    return std::shared_ptr<const ReflowProgram>(std::move(program));
}

Result<std::shared_ptr<const CompiledDocument>, engine::EngineError> compile_document(
    const engine::PdfEngine& engine, const PrototypeRenderer& render_prototype, std::string_view html,
    std::string_view css) {
    const auto started = std::chrono::steady_clock::now();
    const html::NodeRef dom = html::parse_html_document(html);
    PrototypeRender prototype = TRY(render_prototype(dom, css));

    auto compiled = std::make_shared<CompiledDocument>();
    compiled->command_count = count_commands(prototype.document);
    compiled->compiled_slots = page_slot_names(prototype.document);
    if (!compiled->compiled_slots.empty()) {
        auto plan = pdf::build_binding_command_plan(prototype.document.pages, compiled->compiled_slots);
        if (plan.is_ok()) compiled->binding_plan = std::make_shared<const pdf::BindingCommandPlan>(std::move(plan).value());
        else compiled->binding_plan = reason(plan.error().message);
    }
    compiled->reflow_plan = scan_reflow_bindings(dom, std::move(prototype.reflow));
    compiled->options = engine.built.settings.document_options;
    compiled->display_document = std::make_shared<const canvas::Document>(std::move(prototype.document));
    compiled->assets = std::move(prototype.assets);
    compiled->font_registry = engine.built.font_registry;
    compiled->jit_event_log = engine.built.jit_log;
    compiled->perf_event_log = engine.built.perf_log;

    const auto elapsed = std::chrono::steady_clock::now() - started;
    compiled->compile_time_ns = static_cast<std::uint64_t>(std::chrono::nanoseconds(elapsed).count());
    if (trace::EventLog* log = compiled->perf_event_log.get()) {
        const auto* reflow = std::get_if<std::shared_ptr<const ReflowProgram>>(&compiled->reflow_plan);
        log->log_span("compile.document", 0, std::chrono::duration<double, std::milli>(elapsed).count());
        log->log_counts("compile.document", 0,
                        {{"pages", compiled->display_document->pages.size()},
                         {"commands", compiled->command_count},
                         {"reflow_slots", reflow ? (*reflow)->slot_names.size() : 0}});
    }
    return std::shared_ptr<const CompiledDocument>(std::move(compiled));
}

Result<std::uint64_t, engine::EngineError> write_compiled_document(const CompiledDocument& document,
                                                                  pdf::PdfSink& sink) {
    pdf::PdfDocumentWriter writer = TRY(begin_compiled_writer(document, sink));
    TRY(from_writer(writer.write_pages(*document.display_document, 0)));
    return from_writer(std::move(writer).finish());
}

Result<std::uint64_t, engine::EngineError> write_compiled_copies(const CompiledDocument& document, std::uint32_t count,
                                                                pdf::PdfSink& sink) {
    if (count == 0) return make_err(engine::EngineError{engine::NoDocuments{}});
    if (count == 1) return write_compiled_document(document, sink);
    pdf::PdfDocumentWriter writer = TRY(begin_compiled_writer(document, sink));
    const canvas::Document& display = *document.display_document;
    if (pdf::emits_tagged_structure(document.options.pdf_profile)) {
        for (std::uint32_t copy = 0; copy < count; ++copy) {
            TRY(engine::unless_stopped());
            TRY(from_writer(writer.write_pages(display, copy)));
        }
        return from_writer(std::move(writer).finish());
    }
    TRY(from_writer(pdf::check_embedded_font_requirements(display.pages, document.font_registry.get(),
                                                          document.options)));
    // Every page's content once, then every copy's pages drawing it.
    struct SharedPage {
        std::uint32_t content_object = 0;
        std::uint32_t content_length = 0;
        canvas::PageInfo info;
    };
    std::vector<SharedPage> shared;
    shared.reserve(display.pages.size());
    writer.begin_document(0);
    for (std::uint32_t i = 0; i < display.pages.size(); ++i) {
        const canvas::Page& page = display.pages[i];
        const std::uint32_t object = writer.reserve_object_numbers(1);
        const std::string content = TRY(from_writer(writer.write_page(page.commands, i)));
        TRY(from_writer(writer.write_stream_object(object, "", content)));
        shared.push_back({object, saturating_u32(content.size()),
                          canvas::page_info_from_commands(page, display.page_size.width, display.page_size.height)});
    }
    const auto fonts_of_first = writer.document_fonts().contains(0) ? writer.document_fonts().at(0)
                                                                     : std::set<std::string>{};
    const auto page_count = saturating_u32(display.pages.size());
    for (std::uint32_t copy = 0; copy < count; ++copy) {
        TRY(engine::unless_stopped());
        TRY(from_writer(writer.begin_job_record(page_count)));
        writer.begin_document(copy);
        for (const std::string& font : fonts_of_first) writer.note_document_font(font);
        for (const SharedPage& page : shared)
            TRY(from_writer(writer.write_shared_content_page(page.content_object, page.content_length, page.info)));
    }
    return from_writer(std::move(writer).finish());
}

}  // namespace qm::batch
