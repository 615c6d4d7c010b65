#pragma once
// Templates and page summaries for the pagination tests.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/display_list.h"
#include "paginate/page_template.h"
#include "test_flowables.h"

namespace qm::paginate::test {

// A rectangle of points, each rounded to the milli-point.
inline canvas::Rect rect(double x, double y, double w, double h) {
    auto p = [](double v) { return canvas::pt_from_milli(static_cast<std::int64_t>(std::llround(v * 1000))); };
    return canvas::Rect{p(x), p(y), p(w), p(h)};
}

inline PageTemplate make_template(PageTemplateKind kind, std::string name,
                                  std::vector<canvas::Rect> frames, Pt width = pts(600),
                                  Pt height = pts(800)) {
    PageTemplate result;
    result.kind = kind;
    result.name = std::move(name);
    result.frames = std::move(frames);
    result.page_width = width;
    result.page_height = height;
    return result;
}

// One frame (0, 0, 600, h) on a 600 x 800 page.
inline PageTemplate frame_template(PageTemplateKind kind, std::string name,
                                   std::int64_t frame_height = 700) {
    return make_template(kind, std::move(name), {canvas::Rect{Pt{}, Pt{}, pts(600), pts(frame_height)}});
}

// The values of the Meta commands with `key`, in order.
inline std::vector<std::string> meta_values(const std::vector<canvas::CanvasCommand>& commands,
                                            std::string_view key) {
    std::vector<std::string> values;
    for (const canvas::CanvasCommand& command : commands) {
        if (const auto* meta = command.get_if<canvas::Meta>(); meta && meta->key == key) {
            values.push_back(meta->value);
        }
    }
    return values;
}

// The text of the DrawString commands, joined.
inline std::string drawn_text(const std::vector<canvas::CanvasCommand>& commands) {
    std::string text;
    for (const canvas::CanvasCommand& command : commands) {
        if (const auto* draw = command.get_if<canvas::DrawString>()) text += draw->text;
    }
    return text;
}

// "Template: label label ..." per page.
inline std::vector<std::string> page_summary(const canvas::Document& document) {
    std::vector<std::string> summary;
    for (const canvas::Page& page : document.pages) {
        std::string line;
        for (const std::string& name : meta_values(page.commands, kMetaPageTemplate)) line += name;
        line += ':';
        for (const std::string& label : meta_values(page.commands, kBlockMeta)) {
            line += ' ';
            line += label;
        }
        summary.push_back(std::move(line));
    }
    return summary;
}

}  // namespace qm::paginate::test
