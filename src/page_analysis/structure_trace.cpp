#include "page_analysis/structure_trace.h"

#include <algorithm>

#include "base/numeric.h"
#include "canvas/artifact_depth.h"
#include "pdf/table_header_index.h"

namespace qm::page_analysis {

namespace {

void count_structure(std::uint32_t& counter) { counter = saturating_add(counter, 1U); }

StructureSampleEvent sample_event(std::uint32_t command_index, StructureEventKind kind, std::string role = {}) {
    StructureSampleEvent event;
    event.command_index = command_index;
    event.kind = kind;
    event.role = std::move(role);
    return event;
}

// Table tags outside artifacts, where the header index looks for drawn header cells.
template <class Visit>
void for_each_table_tag_outside_artifacts(const canvas::Document& document, Visit&& visit) {
    for (const canvas::Page& page : document.pages) {
        canvas::ArtifactDepth artifacts;
        for (const canvas::CanvasCommand& command : page.commands) {
            artifacts.follow(command);
            const auto* tag = command.get_if<canvas::BeginTag>();
            if (tag != nullptr && tag->table_semantics && !artifacts.inside()) visit(tag->role, *tag->table_semantics);
        }
    }
}

class StructureWalker {
public:
    StructureWalker(StructureTrace& trace, const pdf::TableHeaderIndex& headers) : trace_(trace), headers_(headers) {}

    void walk(const canvas::Page& page) {
        StructurePage record;
        std::vector<std::string_view> tags;
        canvas::ArtifactDepth artifacts;
        StructureTotals& totals = trace_.totals;
        for (std::size_t i = 0; i < page.commands.size(); ++i) {
            const canvas::CanvasCommand& command = page.commands[i];
            artifacts.follow(command);
            const auto command_index = saturating_u32(i);
            const bool room = record.sample_events.size() < kStructureSamplesPerPage;
            using K = canvas::CommandKind;
            switch (command.kind()) {
                case K::DrawString: case K::DrawStringTransformed:
                    count_structure(record.text_draw_count);
                    if (artifacts.inside()) {
                        count_structure(totals.artifact_text_draws);
                    } else if (!tags.empty()) {
                        count_structure(totals.tagged_text_draws);
                        count_structure(record.tagged_text_draw_count);
                    } else {
                        count_structure(totals.untagged_text_draws);
                    }
                    break;
                case K::BeginTag: {
                    const auto& tag = command.get<canvas::BeginTag>();
                    open_tag(record, tags, tag.role);
                    if (room) record.sample_events.push_back(tag_event(command_index, tag, artifacts.inside()));
                    break;
                }
                case K::BeginTagActualText: {
                    const auto& tag = command.get<canvas::BeginTagActualText>();
                    open_tag(record, tags, tag.role);
                    count_structure(totals.actual_texts);
                    if (room) {
                        auto event = sample_event(command_index, StructureEventKind::BeginTagActualText, tag.role);
                        event.mcid = tag.mcid;
                        event.actual_text_present = !tag.actual_text.empty();
                        record.sample_events.push_back(std::move(event));
                    }
                    break;
                }
                case K::EndTag:
                    count_structure(totals.end_tags);
                    if (tags.empty()) count_structure(totals.tag_balance_underflows);
                    else tags.pop_back();
                    break;
                case K::BeginArtifact:
                    count_structure(totals.begin_artifacts);
                    if (room) {
                        auto event = sample_event(command_index, StructureEventKind::BeginArtifact);
                        event.subtype = command.get<canvas::BeginArtifact>().subtype;
                        record.sample_events.push_back(std::move(event));
                    }
                    break;
                case K::EndMarkedContent:
                    count_structure(totals.end_marked_contents);
                    break;
                default: break;
            }
        }
        if (record.begin_tag_count > 0) count_structure(totals.tagged_pages);
        trace_.pages.push_back(std::move(record));
    }

private:
    void open_tag(StructurePage& record, std::vector<std::string_view>& tags, std::string_view role) {
        count_structure(trace_.totals.begin_tags);
        count_structure(record.begin_tag_count);
        auto& counts = trace_.role_counts;
        auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == role; });
        if (found == counts.end()) counts.emplace_back(std::string(role), 1U);
        else count_structure(found->second);
        tags.push_back(role);
    }

    StructureSampleEvent tag_event(std::uint32_t command_index, const canvas::BeginTag& tag, bool in_artifact) const {
        auto event = sample_event(command_index, StructureEventKind::BeginTag, tag.role);
        event.mcid = tag.mcid;
        event.alt_present = tag.alt.has_value();
        event.scope = tag.scope;
        event.column_span = tag.column_span;
        event.row_span = tag.row_span;
        if (tag.table_semantics) {
            const canvas::TableSemanticNode& node = *tag.table_semantics;
            const auto span = headers_.logical_row_span(node);
            event.table = StructureTableSample{headers_.resolve_header_references(node), span ? span : tag.row_span,
                                               in_artifact};
        }
        return event;
    }

    StructureTrace& trace_;
    const pdf::TableHeaderIndex& headers_;
};

}  // namespace

StructureTrace build_structure_trace(const canvas::Document& document) {
    pdf::TableHeaderIndex headers;
    for_each_table_tag_outside_artifacts(document, [&](std::string_view role, const canvas::TableSemanticNode& node) {
        headers.add(role, node);
    });
    headers.finish();

    StructureTrace trace;
    StructureTotals& totals = trace.totals;
    for_each_table_tag_outside_artifacts(document, [&](std::string_view, const canvas::TableSemanticNode& node) {
        const canvas::TableSemanticNode resolved = headers.resolve_header_references(node);
        if (resolved.headers) {
            count_structure(totals.explicit_table_header_cells);
            totals.resolved_table_header_links = saturating_add(
                totals.resolved_table_header_links,
                saturating_u32(resolved.headers->cells.size()));
        }
        for (const std::string& issue : resolved.header_issues()) {
            count_structure(trace.table_header_issue_counts.try_emplace(issue, 0U).first->second);
        }
    });

    StructureWalker walker(trace, headers);
    for (const canvas::Page& page : document.pages) walker.walk(page);
    return trace;
}

}  // namespace qm::page_analysis
