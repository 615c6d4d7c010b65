#include "pipeline/jit_plan.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/numeric.h"
#include "base/panic.h"
#include "canvas/page_info.h"
#include "page_analysis/drawing_bbox.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pipeline {

namespace {

using canvas::Pt;

// Every-lists longer than this are cut in the log line, with the full count beside them.
constexpr std::size_t kMaxLoggedTexts = 200;

// The single-precision value with three decimals, ties to even on its exact value.
std::string number(Pt p) { return trace::format_milliseconds(static_cast<double>(canvas::pt_to_f32(p))); }
std::string number(float f) { return trace::format_milliseconds(static_cast<double>(f)); }

std::string size_object(canvas::Size size) {
    return trace::JsonLine().raw("w", number(size.width)).raw("h", number(size.height)).finish();
}

std::string_view layer_name(JitLayer layer) {
    switch (layer) {
        case JitLayer::Background: return "bg";
        case JitLayer::Content: return "content";
        case JitLayer::Overlay: return "overlay";
    }
    return "content";
}

std::string value_object(const paginate::PageTotalValue& value) {
    if (const auto* every = std::get_if<paginate::EveryTotal>(&value)) {
        const std::size_t shown = std::min(every->texts.size(), kMaxLoggedTexts);
        trace::JsonLine out;
        out.raw("every", trace::json_string_array(std::span<const std::string>(every->texts.data(), shown)));
        if (every->texts.size() > kMaxLoggedTexts) out.boolean("truncated", true).number("total", every->texts.size());
        return out.finish();
    }
    if (const auto* count = std::get_if<paginate::CountTotal>(&value))
        return trace::JsonLine().number("count", count->count).finish();
    const auto& sum = std::get<paginate::SumTotal>(value);
    return trace::JsonLine().number("sum", sum.value).number("scale", sum.scale).finish();
}

// Keys in byte order, so the line does not depend on the map's hashing.
std::string data_object(const paginate::PageTotals& data) {
    std::vector<const std::string*> keys;
    keys.reserve(data.size());
    for (const auto& entry : data) keys.push_back(&entry.first);
    std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    trace::JsonLine out;
    for (const std::string* key : keys) out.raw(*key, value_object(data.at(*key)));
    return out.finish();
}

// The union of the page's placement boxes in single precision; "null" without placements.
std::string page_bounds(const JitPlanPage& page) {
    if (page.placements.empty()) return "null";
    float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
    for (std::size_t i = 0; i < page.placements.size(); ++i) {
        const canvas::Rect& box = page.placements[i].box;
        const float x = canvas::pt_to_f32(box.x), y = canvas::pt_to_f32(box.y);
        const float right = x + canvas::pt_to_f32(box.width), bottom = y + canvas::pt_to_f32(box.height);
        if (i == 0) {
            min_x = x, min_y = y, max_x = right, max_y = bottom;
            continue;
        }
        min_x = nan_min(min_x, x), min_y = nan_min(min_y, y);
        max_x = nan_max(max_x, right), max_y = nan_max(max_y, bottom);
    }
    return trace::JsonLine()
        .raw("x", number(min_x))
        .raw("y", number(min_y))
        .raw("w", number(nan_max(max_x - min_x, 0.0f)))
        .raw("h", number(nan_max(max_y - min_y, 0.0f)))
        .finish();
}

std::size_t list_count(const std::vector<CommandList>* lists) { return lists != nullptr ? lists->size() : 0; }

void write_plan_lines(trace::EventLog& log, const JitPlan& plan, JitLayerLists layers, bool page_data_given) {
    std::vector<std::string> bounds;
    bounds.reserve(plan.pages.size());
    for (const JitPlanPage& page : plan.pages) bounds.push_back(page_bounds(page));
    log.write_line(trace::JsonLine("jit.plan")
                       .number("doc_id", plan.doc_id)
                       .number("pages", plan.pages.size())
                       .number("paintables", plan.paintables.size())
                       .number("overlay_pages", list_count(layers.overlay))
                       .number("background_pages", list_count(layers.background))
                       .boolean("page_data", page_data_given)
                       .raw("page_bounds", trace::json_array(bounds))
                       .finish());

    std::vector<std::string> pages;
    pages.reserve(plan.pages.size());
    for (const JitPlanPage& page : plan.pages) {
        std::vector<std::string> placements;
        placements.reserve(page.placements.size());
        for (const JitPlacement& placement : page.placements) {
            const std::string bbox = trace::JsonLine()
                                         .raw("x", number(placement.box.x))
                                         .raw("y", number(placement.box.y))
                                         .raw("w", number(placement.box.width))
                                         .raw("h", number(placement.box.height))
                                         .finish();
            placements.push_back(trace::JsonLine()
                                     .number("id", placement.paintable)
                                     .text("layer", layer_name(placement.layer))
                                     .raw("bbox", bbox)
                                     .finish());
        }
        trace::JsonLine entry;
        entry.number("n", page.n)
            .number("page_count", page.page_count)
            .raw("page_size", size_object(page.size))
            .raw("placements", trace::json_array(placements));
        if (page.data) entry.raw("data", data_object(*page.data));
        pages.push_back(entry.finish());
    }
    // The font-use table stays empty until text is compiled per font.
    log.write_line(trace::JsonLine("jit.docplan")
                       .number("doc_id", plan.doc_id)
                       .raw("page_size", size_object(plan.page_size))
                       .number("page_count", plan.pages.size())
                       .number("font_use", 0)
                       .raw("pages", trace::json_array(pages))
                       .finish());
}

}  // namespace

JitPlan emit_jit_events(std::uint32_t doc_id, const canvas::Document& document, JitLayerLists layers,
                        const paginate::PageDataTotals* page_data, const std::shared_ptr<trace::EventLog>& log,
                        const fonts::FontRegistry* fonts) {
    JitPlan plan;
    plan.doc_id = doc_id;
    plan.page_size = document.page_size;
    const auto count = static_cast<std::uint32_t>(document.pages.size());
    plan.pages.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const canvas::PageInfo info = canvas::page_info_from_commands(document.pages[i], document.page_size.width,
                                                                      document.page_size.height);
        JitPlanPage page;
        page.n = i + 1;
        page.page_count = count;
        page.size = {info.width, info.height};
        if (page_data != nullptr && i < page_data->per_page.size()) page.data = page_data->per_page[i];
        const auto place = [&](const CommandList& commands, JitLayer layer) {
            if (commands.empty()) return;
            std::optional<canvas::Rect> box;
            if (log) box = page_analysis::drawing_bbox_from_commands(commands, info.height, fonts);
            const auto index = static_cast<std::uint32_t>(plan.paintables.size());
            plan.paintables.push_back(commands);
            page.placements.push_back({box.value_or(canvas::Rect{Pt{}, Pt{}, info.width, info.height}), index, layer});
        };
        place(document.pages[i].commands, JitLayer::Content);
        if (layers.background != nullptr && i < layers.background->size()) {
            place((*layers.background)[i], JitLayer::Background);
        }
        if (layers.overlay != nullptr && i < layers.overlay->size()) place((*layers.overlay)[i], JitLayer::Overlay);
        std::stable_sort(page.placements.begin(), page.placements.end(),
                         [](const JitPlacement& a, const JitPlacement& b) { return a.layer < b.layer; });
        plan.pages.push_back(std::move(page));
    }
    if (log) write_plan_lines(*log, plan, layers, page_data != nullptr);
    return plan;
}

canvas::Document replay_jit_plan(const JitPlan& plan) {
    std::vector<CommandList> lists;
    lists.reserve(plan.pages.size());
    for (const JitPlanPage& page : plan.pages) {
        CommandList commands;
        for (const JitPlacement& placement : page.placements) {
            QM_VERIFY(placement.paintable < plan.paintables.size());
            const CommandList& paintable = plan.paintables[placement.paintable];
            commands.insert(commands.end(), paintable.begin(), paintable.end());
        }
        lists.push_back(std::move(commands));
    }
    return canvas::document_from_page_commands(plan.page_size, std::move(lists));
}

}  // namespace qm::pipeline
