#include "pipeline/render_summary.h"

#include <algorithm>
#include <string>
#include <utility>

#include "canvas/command_walk.h"
#include "trace/json_line.h"

namespace qm::pipeline {
namespace {

using canvas::CanvasCommand;

constexpr std::string_view kSvgFormPrefix = "svg:";

bool is_svg_form(std::string_view resource_id) { return resource_id.starts_with(kSvgFormPrefix); }

void count_definition(FormCounts& counts, std::string_view resource_id) {
    ++counts.form_defs;
    if (is_svg_form(resource_id)) ++counts.svg_form_defs;
}

void count_draw(FormCounts& counts, std::string_view resource_id) {
    ++counts.form_draws;
    if (is_svg_form(resource_id)) ++counts.svg_form_draws;
}

}  // namespace

FormCounts& FormCounts::operator+=(const FormCounts& other) {
    form_defs += other.form_defs;
    form_draws += other.form_draws;
    svg_form_defs += other.svg_form_defs;
    svg_form_draws += other.svg_form_draws;
    return *this;
}

FormCounts count_form_commands(std::span<const CanvasCommand> commands) {
    FormCounts counts;
    for (const CanvasCommand& command : commands) {
        if (const auto form = canvas::form_definition(command)) {
            count_definition(counts, form->resource_id);
        } else if (const auto* draw = command.get_if<canvas::DrawForm>()) {
            count_draw(counts, draw->resource_id);
        } else if (const auto* filtered = command.get_if<canvas::DrawFilteredForm>()) {
            count_draw(counts, filtered->resource_id);
        }
    }
    return counts;
}

std::uint64_t command_count(std::span<const canvas::Page> pages) {
    std::uint64_t total = 0;
    for (const canvas::Page& page : pages) total += page.commands.size();
    return total;
}

FormCounts count_form_commands(std::span<const canvas::Page> pages) {
    FormCounts counts;
    for (const canvas::Page& page : pages) counts += count_form_commands(page.commands);
    return counts;
}

std::string_view jit_mode_name(engine::JitMode mode) noexcept {
    switch (mode) {
        case engine::JitMode::Off: return "off";
        case engine::JitMode::Plan: return "plan";
        case engine::JitMode::Replay: return "replay";
    }
    return "off";
}

void summarize_page_commands(trace::EventLog& jit_log, const RenderSummary& summary) {
    FormCounts forms = count_form_commands(summary.pages);
    std::uint64_t overlay_commands = 0;
    if (summary.overlay != nullptr) {
        for (const auto& list : *summary.overlay) {
            overlay_commands += list.size();
            forms += count_form_commands(list);
        }
    }
    const CompiledOutputCounts compiled = summary.compiled.value_or(CompiledOutputCounts{});

    const std::string timings = trace::JsonLine()
                                    .milliseconds("story", summary.timings.story_ms)
                                    .milliseconds("layout", summary.timings.layout_ms)
                                    .milliseconds("plan", summary.timings.plan_ms)
                                    .milliseconds_or_null("finalize", summary.timings.finalize_ms)
                                    .finish();
    trace::JsonLine counts;
    counts.number("pages", summary.pages.size())
        .number("commands", command_count(summary.pages))
        .number("overlay_commands", overlay_commands)
        .number("form_defs", forms.form_defs)
        .number("form_draws", forms.form_draws)
        .number("svg_form_defs", forms.svg_form_defs)
        .number("svg_form_draws", forms.svg_form_draws)
        .number("paintables", compiled.paintables)
        .number("placements", compiled.placements)
        .number("page_data_entries", summary.page_data_entries);
    if (summary.flattened_elements > 0) counts.number("flattened_elements", summary.flattened_elements);
    const std::string line = trace::JsonLine("jit.metrics")
                                 .number("doc_id", summary.doc_id)
                                 .text("mode", jit_mode_name(summary.jit_mode))
                                 .text("pdf_version", pdf::pdf_version_text(summary.pdf_version))
                                 .text("pdf_profile", pdf::pdf_profile_name(summary.pdf_profile))
                                 .raw("timing_ms", timings)
                                 .raw("counts", counts.finish())
                                 .finish();
    jit_log.write_line(line);
}

void write_debug_summary(trace::EventLog* jit_log, std::string_view context) {
    if (jit_log == nullptr) return;
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    const bool drained = jit_log->with_counters([&](trace::EventLog::Counters& counters) {
        entries.reserve(counters.size());
        for (auto& [name, value] : counters) entries.emplace_back(name, value);
        counters.clear();
    });
    if (!drained) return;
    std::sort(entries.begin(), entries.end());

    trace::JsonLine counts;
    for (const auto& [name, value] : entries) counts.number(name, value);
    const std::string line =
        trace::JsonLine("debug.summary").text("context", context).raw("counts", counts.finish()).finish();
    jit_log->write_line(line);
}

}  // namespace qm::pipeline
