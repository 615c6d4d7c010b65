#include "pipeline/jit_plan.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/numeric.h"
#include "base/panic.h"
#include "canvas/page_info.h"
#include "pipeline/drawing_bbox.h"

namespace qm::pipeline {

namespace {

using canvas::Pt;

// Every-lists longer than this are cut in the log line, with the full count beside them.
constexpr std::size_t kMaxLoggedTexts = 200;

// The single-precision value with three decimals, ties to even on its exact value.
std::string number(Pt p) { return trace::format_milliseconds(static_cast<double>(canvas::pt_to_f32(p))); }
std::string number(float f) { return trace::format_milliseconds(static_cast<double>(f)); }

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    out += trace::escape_json_string(text);
    out += '"';
}

void append_size(std::string& out, canvas::Size size) {
    out += R"({"w":)" + number(size.width) + R"(,"h":)" + number(size.height) + "}";
}

std::string_view layer_name(JitLayer layer) {
    switch (layer) {
        case JitLayer::Background: return "bg";
        case JitLayer::Content: return "content";
        case JitLayer::Overlay: return "overlay";
    }
    return "content";
}

void append_value(std::string& out, const paginate::PageTotalValue& value) {
    if (const auto* every = std::get_if<paginate::EveryTotal>(&value)) {
        out += R"({"every":[)";
        const std::size_t shown = std::min(every->texts.size(), kMaxLoggedTexts);
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) out += ',';
            append_quoted(out, every->texts[i]);
        }
        out += ']';
        if (every->texts.size() > kMaxLoggedTexts) {
            out += R"(,"truncated":true,"total":)" + std::to_string(every->texts.size());
        }
        out += '}';
    } else if (const auto* count = std::get_if<paginate::CountTotal>(&value)) {
        out += R"({"count":)" + std::to_string(count->count) + "}";
    } else {
        const auto& sum = std::get<paginate::SumTotal>(value);
        out += R"({"sum":)" + std::to_string(sum.value) + R"(,"scale":)" + std::to_string(sum.scale) + "}";
    }
}

// Keys in byte order, so the line does not depend on the map's hashing.
void append_data(std::string& out, const paginate::PageTotals& data) {
    std::vector<const std::string*> keys;
    keys.reserve(data.size());
    for (const auto& entry : data) keys.push_back(&entry.first);
    std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    out += '{';
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += ',';
        append_quoted(out, *keys[i]);
        out += ':';
        append_value(out, data.at(*keys[i]));
    }
    out += '}';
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
    return R"({"x":)" + number(min_x) + R"(,"y":)" + number(min_y) + R"(,"w":)" +
           number(nan_max(max_x - min_x, 0.0f)) + R"(,"h":)" + number(nan_max(max_y - min_y, 0.0f)) + "}";
}

std::size_t list_count(const std::vector<CommandList>* lists) { return lists != nullptr ? lists->size() : 0; }

void write_plan_lines(trace::EventLog& log, const JitPlan& plan, JitLayerLists layers, bool page_data_given) {
    std::string line = R"({"type":"jit.plan","doc_id":)" + std::to_string(plan.doc_id) +
                       R"(,"pages":)" + std::to_string(plan.pages.size()) +
                       R"(,"paintables":)" + std::to_string(plan.paintables.size()) +
                       R"(,"overlay_pages":)" + std::to_string(list_count(layers.overlay)) +
                       R"(,"background_pages":)" + std::to_string(list_count(layers.background)) +
                       R"(,"page_data":)" + (page_data_given ? "true" : "false") + R"(,"page_bounds":[)";
    for (std::size_t i = 0; i < plan.pages.size(); ++i) {
        if (i > 0) line += ',';
        line += page_bounds(plan.pages[i]);
    }
    line += "]}";
    log.write_line(line);

    line = R"({"type":"jit.docplan","doc_id":)" + std::to_string(plan.doc_id) + R"(,"page_size":)";
    append_size(line, plan.page_size);
    // The font-use table stays empty until text is compiled per font.
    line += R"(,"page_count":)" + std::to_string(plan.pages.size()) + R"(,"font_use":0,"pages":[)";
    for (std::size_t i = 0; i < plan.pages.size(); ++i) {
        const JitPlanPage& page = plan.pages[i];
        if (i > 0) line += ',';
        line += R"({"n":)" + std::to_string(page.n) + R"(,"page_count":)" + std::to_string(page.page_count) +
                R"(,"page_size":)";
        append_size(line, page.size);
        line += R"(,"placements":[)";
        for (std::size_t j = 0; j < page.placements.size(); ++j) {
            const JitPlacement& placement = page.placements[j];
            if (j > 0) line += ',';
            line += R"({"id":)" + std::to_string(placement.paintable) + R"(,"layer":")";
            line += layer_name(placement.layer);
            line += R"(","bbox":{"x":)" + number(placement.box.x) + R"(,"y":)" + number(placement.box.y) +
                    R"(,"w":)" + number(placement.box.width) + R"(,"h":)" + number(placement.box.height) + "}}";
        }
        line += ']';
        if (page.data) {
            line += R"(,"data":)";
            append_data(line, *page.data);
        }
        line += '}';
    }
    line += "]}";
    log.write_line(line);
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
            if (log) box = drawing_bbox_from_commands(commands, info.height, fonts);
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
