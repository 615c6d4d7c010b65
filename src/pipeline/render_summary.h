#pragma once
// The two records a render leaves in the JIT event log: the render summary ("jit.metrics":
// settings, stage timings and what the pages hold) once per document, and the debug summary
// ("debug.summary": the log's counters since the previous one, drained) once per operation.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "engine/engine_options.h"
#include "pdf/conformance_profile.h"
#include "trace/event_log.h"

namespace qm::pipeline {

// Form commands at the top level of command lists; the content of a form definition is not
// entered, and masked form draws are not counted. "svg:" ids are counted again as SVG forms.
struct FormCounts {
    std::uint64_t form_defs = 0;
    std::uint64_t form_draws = 0;
    std::uint64_t svg_form_defs = 0;
    std::uint64_t svg_form_draws = 0;
    FormCounts& operator+=(const FormCounts& other);
    friend bool operator==(const FormCounts&, const FormCounts&) = default;
};

[[nodiscard]] FormCounts count_form_commands(std::span<const canvas::CanvasCommand> commands);
[[nodiscard]] FormCounts count_form_commands(std::span<const canvas::Page> pages);

// The commands of all pages, form contents not entered.
[[nodiscard]] std::uint64_t command_count(std::span<const canvas::Page> pages);

[[nodiscard]] std::string_view jit_mode_name(engine::JitMode mode) noexcept;

struct StageTimings {
    double story_ms = 0.0;
    double layout_ms = 0.0;
    double plan_ms = 0.0;
    std::optional<double> finalize_ms;
};

// What the compiled-output step produced: its paintables and the placements of all its groups.
struct CompiledOutputCounts {
    std::uint64_t paintables = 0;
    std::uint64_t placements = 0;
};

struct RenderSummary {
    engine::JitMode jit_mode = engine::JitMode::Off;
    pdf::PdfVersion pdf_version = pdf::PdfVersion::V1_7;
    pdf::PdfProfile pdf_profile = pdf::PdfProfile::None;
    std::size_t doc_id = 0;
    StageTimings timings;
    std::span<const canvas::Page> pages;
    // One list per page; absent when the render had no overlay layer.
    const std::vector<std::vector<canvas::CanvasCommand>>* overlay = nullptr;
    std::optional<CompiledOutputCounts> compiled;
    // The entries of every per-page value map and of the totals map.
    std::uint64_t page_data_entries = 0;
    // Elements at the story's nesting limit whose content was set as plain paragraphs.
    std::uint64_t flattened_elements = 0;
};

// Writes the "jit.metrics" line; its counts end with "flattened_elements" only when some were.
void summarize_page_commands(trace::EventLog& jit_log, const RenderSummary& summary);

// Drains the log's counters and writes them, sorted by name in byte order, as one
// "debug.summary" line under the operation's name. Nothing without a log or on a poisoned one.
void write_debug_summary(trace::EventLog* jit_log, std::string_view context);

}  // namespace qm::pipeline
