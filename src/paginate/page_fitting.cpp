#include "paginate/page_fitting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "base/parallel.h"
#include "canvas/debug_text.h"
#include "paginate/command_scanners.h"
#include "paginate/frame_flow.h"
#include "paginate/page_continuation.h"
#include "paginate/page_template.h"
#include "trace/pagination_marks.h"

namespace qm::paginate {

namespace {

using canvas::CanvasCommand;
using canvas::pt_from_milli;
using canvas::pt_to_milli;

// Canvas background rectangles grow by this when the document is shrunk, so that the scaled
// background leaves no hairline gap at the page area's bottom edge.
constexpr std::int64_t kBackgroundGrowthMilli = 250;

const canvas::Meta* meta_with_key(const CanvasCommand& command, std::string_view key) {
    const auto* meta = command.get_if<canvas::Meta>();
    return meta != nullptr && meta->key == key ? meta : nullptr;
}

std::optional<std::pair<std::int64_t, std::int64_t>> parse_size(std::string_view value) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto width = trace::parse_marker_integer(value.substr(0, comma));
    const auto height = trace::parse_marker_integer(value.substr(comma + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

// Four parsable parts (others skipped) with a positive width and height.
std::optional<Rect> parse_page_area(std::string_view value) {
    std::int64_t parts[4] = {};
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = value.find(',');
        if (const auto number = trace::parse_marker_integer(value.substr(0, comma))) {
            if (count == 4) return std::nullopt;
            parts[count++] = *number;
        }
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    if (count != 4 || parts[2] <= 0 || parts[3] <= 0) return std::nullopt;
    return Rect{pt_from_milli(parts[0]), pt_from_milli(parts[1]), pt_from_milli(parts[2]),
                pt_from_milli(parts[3])};
}

// Whole-milli-point sum, 64-bit; the pass's numbers are far below the limits.
std::int64_t bottom_milli(const Rect& area) {
    return pt_to_milli(area.y) + pt_to_milli(area.height);
}

void grow_canvas_backgrounds(std::vector<CanvasCommand>& commands) {
    std::uint32_t depth = 0;
    for (CanvasCommand& command : commands) {
        if (const auto* meta = meta_with_key(command, kMetaHtmlCanvasBackground)) {
            if (meta->value == "begin" && depth < UINT32_MAX) ++depth;
            if (meta->value == "end" && depth > 0) --depth;
        } else if (auto* rect = command.get_if<canvas::DrawRect>(); rect && depth > 0) {
            rect->height = pt_from_milli(static_cast<i128>(pt_to_milli(rect->height)) +
                                         kBackgroundGrowthMilli);
        }
    }
}

void write_shrink_debug_line(const PageFitFacts& facts, float document_scale) {
    if (std::getenv(std::string(kPageShrinkDebugVariable).c_str()) == nullptr) return;
    std::string line = "quillmark page shrink: page_width_milli=";
    line += std::to_string(facts.page_width_milli);
    line += " page_area=";
    line += canvas::debug_text(facts.page_area);
    line += " max_right_milli=";
    line += std::to_string(facts.max_right_milli);
    line += " local_scale=";
    canvas::append_f32(line, facts.local_scale);
    line += " document_scale=";
    canvas::append_f32(line, document_scale);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

// The clip of a shrunk page: the page area, one milli-point lower at a top edge that is not the
// page's, so that the content above the area does not show as a hairline.
canvas::ClipRect shrink_clip(const Rect& area) {
    const std::int64_t y = pt_to_milli(area.y);
    const std::int64_t height = pt_to_milli(area.height);
    if (y > 0 && height > 1) {
        return canvas::ClipRect{area.x, pt_from_milli(y + 1), area.width, pt_from_milli(height - 1)};
    }
    return canvas::ClipRect{area.x, area.y, area.width, area.height};
}

}  // namespace

PageFitFacts page_fit_facts(const canvas::Page& page, canvas::Size document_size) {
    PageFitFacts facts;
    const std::vector<CanvasCommand>& commands = page.commands;
    std::int64_t width_milli = pt_to_milli(document_size.width);
    std::int64_t height_milli = pt_to_milli(document_size.height);
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        const auto* meta = meta_with_key(*it, canvas::kMetaPageSize);
        if (meta == nullptr) continue;
        if (const auto size = parse_size(meta->value)) {
            width_milli = size->first;
            height_milli = size->second;
            break;
        }
    }
    facts.page_width_milli = width_milli;
    facts.page_width = pt_from_milli(width_milli);
    facts.page_height = pt_from_milli(height_milli);
    facts.page_area = Rect{Pt{}, Pt{}, facts.page_width, facts.page_height};
    for (const CanvasCommand& command : commands) {
        const auto* meta = meta_with_key(command, kMetaHtmlPageArea);
        if (meta == nullptr) continue;
        if (const auto area = parse_page_area(meta->value)) {
            facts.page_area = *area;
            break;
        }
    }
    const std::int64_t x_m = pt_to_milli(facts.page_area.x);
    const std::int64_t w_m = pt_to_milli(facts.page_area.width);
    const std::int64_t right_m = x_m + w_m;
    ScrollExtents extents;
    extents.right = right_m;
    fold_scroll_markers(commands, extents);
    facts.max_right_milli = extents.right;
    facts.scroll_top = extents.top;
    facts.scroll_bottom = extents.bottom;
    if (facts.page_width_milli > 0 && facts.max_right_milli - x_m > 0 &&
        facts.max_right_milli > right_m) {
        facts.local_scale = static_cast<float>(static_cast<double>(w_m) /
                                               static_cast<double>(facts.max_right_milli - x_m));
    }
    for (std::size_t index = 0; index < commands.size(); ++index) {
        if (meta_with_key(commands[index], kMetaPageTemplate) != nullptr) {
            facts.template_marker_end = static_cast<std::uint32_t>(
                std::min<std::size_t>(index + 1, UINT32_MAX));
            break;
        }
    }
    return facts;
}

void fit_html_pages_to_page_area(canvas::Document& document) {
    std::vector<canvas::Page>& pages = document.pages;
    if (pages.empty()) return;
    const std::vector<PageFitFacts> facts =
        parallel_map(std::span<const canvas::Page>(pages),
                     [&document](std::uint32_t, const canvas::Page& page) { return page_fit_facts(page, document.page_size); });

    float scale = 1.0f;
    for (const PageFitFacts& page : facts) {
        if (std::isfinite(page.local_scale) && page.local_scale > 0.0f && page.local_scale < scale) {
            scale = page.local_scale;
        }
    }
    const bool shrink = scale >= 0.0f && scale < 1.0f;
    bool top_overflow = false;
    for (std::size_t index = 1; index < facts.size(); ++index) {
        const PageFitFacts& page = facts[index];
        if (page.scroll_top && *page.scroll_top < pt_to_milli(page.page_area.y)) top_overflow = true;
    }
    bool bottom_overflow = false;
    const std::size_t examined = facts.size() == 1 ? 1 : facts.size() - 1;
    for (std::size_t index = 0; index < examined; ++index) {
        const PageFitFacts& page = facts[index];
        if (page.scroll_bottom && *page.scroll_bottom > bottom_milli(page.page_area)) {
            bottom_overflow = true;
        }
    }
    if (!shrink && !top_overflow && !bottom_overflow) return;

    if (shrink) {
        for (canvas::Page& page : pages) grow_canvas_backgrounds(page.commands);
    }
    std::vector<std::vector<CanvasCommand>> source(pages.size());
    std::vector<std::vector<CanvasCommand>> output(pages.size());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const auto& commands = pages[index].commands;
        const auto tail_start = commands.begin() + std::min<std::size_t>(
                                                       facts[index].template_marker_end,
                                                       commands.size());
        source[index].assign(tail_start, commands.end());
        output[index] = source[index];
    }
    if (pages.size() >= 2) {
        for (std::size_t index = 0; index + 1 < pages.size(); ++index) {
            continue_bottom_overflow(facts[index], facts[index + 1], source[index],
                                     output[index + 1]);
        }
    }
    for (std::size_t index = 0; index < pages.size(); ++index) {
        std::vector<CanvasCommand>& commands = pages[index].commands;
        const PageFitFacts& page = facts[index];
        commands.erase(commands.begin() + std::min<std::size_t>(page.template_marker_end,
                                                                commands.size()),
                       commands.end());
        if (shrink) {
            write_shrink_debug_line(page, scale);
            const Rect& area = page.page_area;
            commands.reserve(commands.size() + output[index].size() + 6);
            commands.emplace_back(canvas::SaveState{});
            commands.emplace_back(shrink_clip(area));
            commands.emplace_back(canvas::CssTransformOrigin{area.x, area.y, false});
            commands.emplace_back(canvas::Scale{scale, scale});
            commands.emplace_back(canvas::CssTransformOrigin{area.x, area.y, true});
            std::move(output[index].begin(), output[index].end(), std::back_inserter(commands));
            commands.emplace_back(canvas::RestoreState{});
        } else {
            std::move(output[index].begin(), output[index].end(), std::back_inserter(commands));
        }
    }
    if (pages.size() >= 2) {
        for (std::size_t index = 1; index < pages.size(); ++index) {
            continue_top_overflow(facts[index], facts[index - 1], source[index],
                                  pages[index - 1].commands,
                                  static_cast<std::uint32_t>(std::min<std::size_t>(index + 1, UINT32_MAX)),
                                  shrink ? scale : 1.0f);
        }
    }
}

}  // namespace qm::paginate
