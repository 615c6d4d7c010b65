#include "layout/flex/flex_dump.h"

#include "base/decimal_text.h"
#include "style/value_texts.h"

namespace qm::layout {
namespace {

using css::TrackBreadth;

std::string breadth_text(const std::optional<TrackBreadth>& b) {
    if (!b) return "-";
    switch (b->kind) {
        case TrackBreadth::Kind::Auto: return "auto";
        case TrackBreadth::Kind::Length: return style::css_length_text(b->length);
        case TrackBreadth::Kind::Flex: return format_fixed_f32(b->fr, 3) + "fr";
        case TrackBreadth::Kind::MinContent: return "min-content";
        case TrackBreadth::Kind::MaxContent: return "max-content";
        case TrackBreadth::Kind::FitContent: return "fit-content(" + style::css_length_text(b->length) + ")";
    }
    return "?";
}

std::string tracks_line(std::string_view name, const std::vector<GridTrackRecord>& tracks) {
    std::string line(name);
    line += ":";
    for (const GridTrackRecord& t : tracks) line += " " + breadth_text(t.min) + "/" + breadth_text(t.max);
    return line;
}

std::string code_text(std::uint8_t code) { return code == kAlignAuto ? "auto" : std::to_string(code); }

}  // namespace

std::string describe_flex(const FlexFlowable& f, std::vector<std::string>& details,
                          std::vector<std::pair<const Flowable*, std::string>>& children) {
    std::string line = f.main_axis_vertical ? " column" : " row";
    if (f.grid_columns) line += " grid=" + std::to_string(*f.grid_columns);
    if (f.multi_line) line += " wrap";
    const std::pair<bool, std::string_view> flags[] = {
        {f.wrap_reverse, "wrap-reverse"},       {f.main_reversed, "main-reversed"}, {f.cross_reversed, "cross-reversed"},
        {f.definite_height, "definite-height"}, {f.height_limited, "height-limited"}, {f.inline_level, "inline"}};
    for (const auto& [set, name] : flags)
        if (set) (line += " ") += name;
    line += " justify-content=" + std::to_string(f.justify_content) + " align-items=" + std::to_string(f.align_items) +
            " align-content=" + std::to_string(f.align_content) + " justify-items=" + std::to_string(f.justify_items) +
            " gaps=" + style::css_length_text(f.vertical_gap) + "/" + style::css_length_text(f.horizontal_gap);
    if (!f.column_tracks.empty()) details.push_back(tracks_line("columns", f.column_tracks.records()));
    if (!f.row_tracks.empty()) details.push_back(tracks_line("rows", f.row_tracks.records()));
    for (const FlexItem& item : f.items) {
        std::string prefix = "[";
        if (item.basis) prefix += "basis=" + style::css_length_text(*item.basis) + " ";
        prefix += "grow=" + format_fixed_f32(item.grow, 3) + " shrink=" + format_fixed_f32(item.shrink, 3);
        if (item.order != 0) prefix += " order=" + std::to_string(item.order);
        if (item.align_self != kAlignAuto) prefix += " align-self=" + code_text(item.align_self);
        if (item.justify_self != kAlignAuto) prefix += " justify-self=" + code_text(item.justify_self);
        children.emplace_back(item.child.get(), prefix + "] ");
    }
    return line;
}

}  // namespace qm::layout
