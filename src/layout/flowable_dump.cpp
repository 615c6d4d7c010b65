#include "layout/flowable_dump.h"

#include <algorithm>
#include <vector>

#include "layout/clear_float_flowables.h"
#include "layout/collapsible_space_flowable.h"
#include "layout/container_flowable.h"
#include "layout/footnote_flowables.h"
#include "layout/list_item_flowable.h"
#include "layout/list_marker_flowables.h"
#include "layout/multi_column_flowable.h"
#include "layout/css_line_box_flowables.h"
#include "layout/expanded_width_flowable.h"
#include "layout/flex/flex_dump.h"
#include "layout/flex/flex_flowable.h"
#include "layout/image_flowable.h"
#include "layout/inline_block_layout_flowable.h"
#include "layout/leader_flowable.h"
#include "layout/meta_flowable.h"
#include "layout/overlay_flowable.h"
#include "layout/paragraph_flowable.h"
#include "layout/positioned_flowables.h"
#include "layout/small_flowables.h"
#include "layout/svg_flowable.h"
#include "layout/table/table_dump.h"
#include "layout/table/table_flowable.h"

namespace qm::layout {
namespace {

std::string short_name(std::string_view name) {
    constexpr std::string_view kPrefix = "quillmark::flowable::";
    if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
    return std::string(name);
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') (out += '\\') += c;
        else out += c;
    }
    return out + '"';
}

std::string points(canvas::Pt p) { return canvas::format_i64_decimal(canvas::pt_to_milli(p)) + "mpt"; }

constexpr std::string_view kAlignNames[] = {"baseline", "shift", "top", "text-top", "middle", "text-bottom", "bottom"};

struct Entry {
    const Flowable* flowable;
    std::size_t depth;
    std::string prefix;  // for inline items: their alignment
};

// The line of one flowable, and its children in order.
std::string describe(const Flowable& f, std::vector<std::pair<const Flowable*, std::string>>& children,
                     std::vector<std::string>& details) {
    std::string line = short_name(f.type_name());
    if (const auto* table = dynamic_cast<const TableFlowable*>(&f)) {
        line += describe_table(*table, details, children);
    } else if (const auto* flex = dynamic_cast<const FlexFlowable*>(&f)) {
        line += describe_flex(*flex, details, children);
    } else if (const auto* overlay = dynamic_cast<const OverlayFlowable*>(&f)) {
        for (const OverlayLayer& layer : overlay->layers())
            children.emplace_back(layer.flowable.get(), "[z=" + std::to_string(layer.z_order) + "] ");
    } else if (const auto* expanded = dynamic_cast<const ExpandedWidthFlowable*>(&f)) {
        const ExpandedWidthSettings& e = expanded->settings();
        line += " x" + std::to_string(e.multiplier) + " extra=" + points(e.extra) + " extra-height=" +
                points(e.extra_height) + " spans=" + std::to_string(e.column_span) + "x" + std::to_string(e.row_span);
        children.emplace_back(&expanded->inner(), "");
    } else if (const auto* meta = dynamic_cast<const MetaFlowable*>(&f)) {
        line += " {";
        bool first = true;
        for (const auto& [key, value] : meta->entries()) {
            line += (first ? "" : ", ") + key + "=" + quoted(value);
            first = false;
        }
        line += "}";
        children.emplace_back(&meta->inner(), "");
    } else if (const auto* container = dynamic_cast<const ContainerFlowable*>(&f)) {
        if (container->record().role) line += " role=" + *container->record().role;
        for (const auto& child : container->children) children.emplace_back(child.get(), "");
    } else if (const auto* run = dynamic_cast<const InlineBlockLayoutFlowable*>(&f)) {
        for (const InlineItem& item : run->run().items) {
            std::string align(kAlignNames[static_cast<std::size_t>(item.vertical_align.kind)]);
            if (item.vertical_align.kind == InlineAlignKind::BaselineShift)
                align += "(" + points(item.vertical_align.shift) + ")";
            children.emplace_back(item.flowable.get(), "[" + align + "] ");
        }
    } else if (const auto* paragraph = dynamic_cast<const ParagraphFlowable*>(&f)) {
        if (paragraph->role()) line += " role=" + *paragraph->role();
        line += " " + quoted(paragraph->paragraph().text);
        constexpr std::string_view kAlignments[] = {"left", "center", "right", "justify"};
        if (paragraph->alignment() != text::TextAlignment::Left)
            line += " align=" + std::string(kAlignments[static_cast<std::size_t>(paragraph->alignment())]);
        if (paragraph->paragraph().initial_letter) line += " first-letter=" + quoted(paragraph->paragraph().initial_letter->text);
        if (paragraph->paragraph().first_line_style) line += " first-line";
    } else if (const auto* image = dynamic_cast<const ImageFlowable*>(&f)) {
        const ImageSettings& s = image->settings();
        if (s.role) line += " role=" + *s.role;
        line += " " + points(s.natural_size.width) + "x" + points(s.natural_size.height);
        if (s.stretch) line += " fill";
    } else if (const auto* drawing = dynamic_cast<const SvgFlowable*>(&f)) {
        const SvgFlowable::Fields& s = drawing->fields();
        if (s.role) line += " role=" + *s.role;
        line += " " + points(s.natural_size.width) + "x" + points(s.natural_size.height);
        line += " nodes=" + std::to_string(s.compiled ? s.compiled->nodes.size() : 0);
        if (s.stretch) line += " fill";
        if (s.recompile_cache) line += " recompiles";
    } else if (const auto* box = dynamic_cast<const CssLineBoxFlowable*>(&f)) {
        if (box->flags().round) line += " round";
        if (box->flags().passthrough) line += " passthrough";
        children.emplace_back(&box->inner(), "");
    } else if (const auto* forward = dynamic_cast<const ForwardingFlowable*>(&f)) {
        children.emplace_back(&forward->inner(), "");
    } else if (const auto* floated = dynamic_cast<const FloatFlowable*>(&f)) {
        children.emplace_back(&floated->inner(), "");
    } else if (const auto* absolute = dynamic_cast<const AbsolutePositionedFlowable*>(&f)) {
        if (absolute->settings().fixed) line += " fixed";
        if (absolute->pixel_variant()) line += " pixel-variant";
        children.emplace_back(&absolute->content(), "");
    } else if (const auto* item = dynamic_cast<const ListItemFlowable*>(&f)) {
        line += item->marker_inside() ? " inside" : " outside";
        line += " gap=" + points(item->marker_gap());
        if (item->line_height()) line += " line-height=" + points(*item->line_height());
        children.emplace_back(&item->marker(), "");
        children.emplace_back(&item->body(), "");
    } else if (const auto* bullet = dynamic_cast<const ListBulletFlowable*>(&f)) {
        constexpr std::string_view kKinds[] = {"disc", "circle", "square"};
        line += " " + std::string(kKinds[std::min<std::size_t>(bullet->bullet().kind, 2)]) + " " +
                points(bullet->bullet().size);
    } else if (const auto* cjk = dynamic_cast<const CjkDecimalMarkerFlowable*>(&f)) {
        line += " " + std::to_string(cjk->marker().ordinal);
    } else if (const auto* columns = dynamic_cast<const MultiColumnFlowable*>(&f)) {
        line += " count=" + std::to_string(columns->style().column_count);
        for (const auto& child : columns->children()) children.emplace_back(child.get(), "");
    } else if (const auto* call = dynamic_cast<const FootnoteCallFlowable*>(&f)) {
        line += " raise=" + points(call->raise());
        children.emplace_back(&call->call_mark(), "");
        children.emplace_back(call->footnote().body.get(), "[note] ");
    } else if (const auto* spacer = dynamic_cast<const Spacer*>(&f)) {
        line += " " + points(spacer->height());
    } else if (const auto* text = dynamic_cast<const ScreenReaderTextFlowable*>(&f)) {
        line += " " + quoted(text->text());
    } else if (const auto* leader = dynamic_cast<const LeaderFlowable*>(&f)) {
        line += " " + quoted(leader->text());
    } else if (const auto* forced = dynamic_cast<const ForcedLineBreakFlowable*>(&f)) {
        line += " " + points(*forced->forced_line_break_height());
    }
    return line;
}

void dump_into(const Flowable& root, std::string& out) {
    std::vector<Entry> stack{{&root, 0, ""}};
    while (!stack.empty()) {
        const Entry entry = std::move(stack.back());
        stack.pop_back();
        std::vector<std::pair<const Flowable*, std::string>> children;
        std::vector<std::string> details;
        out.append(entry.depth * 2, ' ');
        out += entry.prefix + describe(*entry.flowable, children, details) + "\n";
        for (const std::string& detail : details) out.append((entry.depth + 1) * 2, ' ') += detail + "\n";
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(Entry{it->first, entry.depth + 1, std::move(it->second)});
    }
}

}  // namespace

std::string dump_quoted(std::string_view text) { return quoted(text); }
std::string dump_points(canvas::Pt length) { return points(length); }

std::string dump(const Flowable& flowable) {
    std::string out;
    dump_into(flowable, out);
    return out;
}

std::string dump(std::span<const FlowableBox> flowables) {
    std::string out;
    for (const FlowableBox& flowable : flowables) dump_into(*flowable, out);
    return out;
}

}  // namespace qm::layout
