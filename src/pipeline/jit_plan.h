#pragma once
// The compiled output of a render: for every page the command lists it paints (paintables),
// placed as background, content and overlay layers with a box each. Replay rebuilds the pages
// from the plan alone. With a JIT log the plan is also written as "jit.plan" (a summary with
// each page's bounds) and "jit.docplan" (the plan page by page).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "paginate/page_data_totals.h"
#include "pipeline/page_layers.h"
#include "trace/event_log.h"

namespace qm::pipeline {

enum class JitLayer : std::uint8_t { Background = 0, Content = 1, Overlay = 2 };

struct JitPlacement {
    canvas::Rect box;  // the measured drawing with a log, else the whole page
    std::uint32_t paintable = 0;
    JitLayer layer = JitLayer::Content;
};

struct JitPlanPage {
    std::vector<JitPlacement> placements;  // ordered by layer
    std::uint32_t n = 0;                   // from 1
    std::uint32_t page_count = 0;
    canvas::Size size;
    std::optional<paginate::PageTotals> data;
};

struct JitPlan {
    std::vector<JitPlanPage> pages;
    std::vector<CommandList> paintables;
    std::uint32_t doc_id = 0;
    canvas::Size page_size;
};

struct JitLayerLists {
    const std::vector<CommandList>* background = nullptr;
    const std::vector<CommandList>* overlay = nullptr;
};

// Builds the plan of a laid-out document and, with a log, writes its two lines. Layer lists
// beyond the document's pages are not used.
[[nodiscard]] JitPlan emit_jit_events(std::uint32_t doc_id, const canvas::Document& document, JitLayerLists layers,
                                      const paginate::PageDataTotals* page_data,
                                      const std::shared_ptr<trace::EventLog>& log, const fonts::FontRegistry* fonts);

// Every page rebuilt from copies of the paintables its placements name, in order.
[[nodiscard]] canvas::Document replay_jit_plan(const JitPlan& plan);

}  // namespace qm::pipeline
