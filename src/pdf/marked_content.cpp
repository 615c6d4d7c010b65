// Marked content (ISO 32000-1 §14.6): structure tags with their element records, artifacts and
// optional content. Tags are written only in tagged page content and never inside artifacts.

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "pdf/content_state.h"
#include "pdf/pdf_format.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pdf {

namespace {

// ISO 32000-1 §14.8.2.2.1, Table 330: Header, Footer and Watermark are the subtypes of
// Pagination artifacts; Pagination, Layout, Page and Background are artifact types, written as
// the type when a command names one. Any other name is written as the subtype.
std::string artifact_operator(const std::optional<std::string>& kind) {
    if (!kind) return "/Artifact BMC\n";
    const std::string name = escape_pdf_name(*kind);
    if (*kind == "Header" || *kind == "Footer" || *kind == "Watermark")
        return "/Artifact <</Type /Pagination /Subtype /" + name + ">> BDC\n";
    if (*kind == "Pagination" || *kind == "Layout" || *kind == "Page" || *kind == "Background")
        return "/Artifact <</Type /" + name + ">> BDC\n";
    return "/Artifact <</Subtype /" + name + ">> BDC\n";
}

}  // namespace

void PdfDocumentWriter::report_figure_without_alternative(std::uint32_t page_index) {
    if (!jit_log_) return;
    jit_log_->write_line(trace::JsonLine("jit.known_loss")
                             .text("code", "FIGURE_ALT_MISSING")
                             .number("page", std::uint64_t{page_index} + 1)
                             .text("profile", pdf_profile_name(options_.pdf_profile))
                             .text("message", "a Figure has no text alternative (alt, aria-label or title); the "
                                              "profile requires one for every figure")
                             .finish());
    jit_log_->add_count("jit.known_loss.figure_alt_missing", 1);
}

void PdfDocumentWriter::open_structure_element(ContentState& state, StructureElementRecord record,
                                               bool figure_without_alternative) {
    if (figure_without_alternative) report_figure_without_alternative(state.page_index);
    if (state.copy_steps != nullptr) {
        TaggedCopyStep& step = state.copy_steps->emplace_back();
        step.kind = TaggedCopyStep::Kind::OpenElement;
        step.at = state.content.size();
        step.element = record;
        step.figure_without_alternative = figure_without_alternative;
    }
    record.parent = state.open_tags.empty() ? std::nullopt : std::optional<std::uint32_t>(state.open_tags.back());
    const std::uint32_t index = saturating_u32(structure_elements_.size());
    if (const auto& order = record.document_order) {
        // Deferred painting closes the element the content was drawn in before it comes.
        if (order->parent) {
            const auto found = page_elements_by_sequence_.find(*order->parent);
            if (found != page_elements_by_sequence_.end()) record.parent = found->second;
        }
        page_elements_by_sequence_[order->sequence] = index;
    }
    record.page_index = state.page_index;
    record.document_first_element = first_structure_element_;
    record.form_stream = state.form_stream;
    state.open_tags.push_back(index);
    structure_elements_.push_back(std::move(record));
}

void PdfDocumentWriter::write_marked_content(ContentState& state, const canvas::CanvasCommand& command) {
    std::string& out = state.content;
    auto suppressed = [&] {
        if (!state.artifacts.inside() && state.suppressed_tags == 0) return false;
        state.suppressed_tags = saturating_add(state.suppressed_tags, 1u);
        return true;
    };
    if (const auto* tag = command.get_if<canvas::BeginTag>()) {
        if (!state.tagged || suppressed()) return;
        out += tag->group_only ? "/" + escape_pdf_name(tag->role) + " BMC\n"
                               : "/" + escape_pdf_name(tag->role) + " <</MCID " + std::to_string(tag->mcid.value_or(0)) +
                                     ">> BDC\n";
        const bool figure_without_alternative = tag->role == "Figure" && claims_accessibility(options_.pdf_profile) &&
                                                (!tag->alt || trim_white_space(*tag->alt).empty());
        StructureElementRecord record;
        record.mcid = tag->group_only ? std::nullopt : tag->mcid;
        record.column_span = tag->column_span;
        record.row_span = tag->row_span;
        record.role = tag->role;
        record.alt = tag->alt;
        record.lang = tag->lang;
        record.scope = tag->scope;
        record.table_semantics = tag->table_semantics;
        record.document_order = tag->document_order;
        record.fragment_key = tag->fragment_key;
        open_structure_element(state, std::move(record), figure_without_alternative);
    } else if (const auto* actual = command.get_if<canvas::BeginTagActualText>()) {
        if (!state.tagged || suppressed()) return;
        out += "/" + escape_pdf_name(actual->role) + " <</MCID " + std::to_string(actual->mcid);
        if (!actual->element_only) out += " /ActualText " + pdf_text_string(actual->actual_text);
        out += ">> BDC\n";
        StructureElementRecord record;
        record.mcid = actual->mcid;
        record.role = actual->role;
        record.actual_text = actual->actual_text;
        record.document_order = actual->document_order;
        open_structure_element(state, std::move(record), false);
    } else if (command.is<canvas::EndTag>()) {
        if (!state.tagged) return;
        if (state.suppressed_tags > 0) {
            --state.suppressed_tags;
            return;
        }
        out += "EMC\n";
        if (state.open_tags.empty()) return;
        state.open_tags.pop_back();
        if (state.copy_steps != nullptr) {
            TaggedCopyStep& step = state.copy_steps->emplace_back();
            step.kind = TaggedCopyStep::Kind::CloseElement;
            step.at = state.content.size();
        }
    } else if (const auto* artifact = command.get_if<canvas::BeginArtifact>()) {
        out += artifact_operator(artifact->subtype);
        state.artifacts.follow(command);
    } else if (const auto* group = command.get_if<canvas::BeginOptionalContent>()) {
        optional_content_groups_.insert(group->name);
        out += "/OC /" + escape_pdf_name(group->name) + " BDC\n";
        state.artifacts.follow(command);
    } else if (const auto* actual = command.get_if<canvas::BeginActualText>()) {
        out += "/Span <</ActualText " + pdf_text_string(actual->text) + ">> BDC\n";
        state.artifacts.follow(command);
    } else if (command.is<canvas::EndMarkedContent>()) {
        out += "EMC\n";
        state.artifacts.follow(command);
    }
}

}  // namespace qm::pdf
