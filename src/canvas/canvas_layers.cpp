// Deferred z-layers (painting order of positioned boxes) and the page markers.
#include "canvas/canvas.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qm::canvas {

namespace {

using I = detail::CanvasInternals;

// Up to this many entries a layer is sorted by insertion, above it by a stable merge sort.
constexpr std::size_t kInsertionSortMaxEntries = 20;

// Ascending z, entries with equal keys in filing order.
void sort_layer(std::vector<DeferredEntry>& entries) {
    auto by_z = [](const DeferredEntry& a, const DeferredEntry& b) { return a.z < b.z; };
    if (entries.size() > kInsertionSortMaxEntries) {
        std::stable_sort(entries.begin(), entries.end(), by_z);
        return;
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        DeferredEntry moving = std::move(entries[i]);
        std::size_t j = i;
        for (; j > 0 && by_z(moving, entries[j - 1]); --j) entries[j] = std::move(entries[j - 1]);
        entries[j] = std::move(moving);
    }
}

void append_sorted(Canvas& canvas, DeferredLayer layer) {
    sort_layer(layer.entries);
    auto& commands = I::commands(canvas);
    for (auto& entry : layer.entries)
        commands.insert(commands.end(), std::make_move_iterator(entry.commands.begin()),
                        std::make_move_iterator(entry.commands.end()));
}

DeferredLayer take_innermost(Canvas& canvas) {
    auto& layers = I::deferred_layers(canvas);
    DeferredLayer layer = std::move(layers.back());
    layers.pop_back();
    return layer;
}

// The commands of the page from mark on, removed from it; none when mark is past the end.
std::vector<CanvasCommand> cut_commands_since(Canvas& canvas, std::size_t mark) {
    auto& commands = I::commands(canvas);
    if (mark >= commands.size()) return {};
    const auto first = commands.begin() + static_cast<std::ptrdiff_t>(mark);
    std::vector<CanvasCommand> cut(std::make_move_iterator(first), std::make_move_iterator(commands.end()));
    commands.erase(first, commands.end());
    return cut;
}

std::string milli(Pt value) { return format_i64_decimal(pt_to_milli(value)); }

void record_meta(Canvas& canvas, std::string_view key, std::string value) {
    I::commands(canvas).push_back(Meta{std::string(key), std::move(value)});
}

void mark_scrollable(Canvas& canvas, std::uint32_t suppressed, std::string_view key, Pt value) {
    if (suppressed != 0) return;
    record_meta(canvas, key, milli(value));
}

}  // namespace

void canvas_push_deferred_layer(Canvas& canvas) { I::deferred_layers(canvas).emplace_back(); }

void canvas_defer_commands_since(Canvas& canvas, std::size_t mark, std::int32_t z) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty() || mark >= I::commands(canvas).size()) return;
    layers.back().entries.push_back(DeferredEntry{z, cut_commands_since(canvas, mark)});
}

void canvas_defer_child_since(Canvas& canvas, std::size_t mark, std::size_t entry_mark, std::int32_t z) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty()) return;
    std::vector<DeferredEntry>& entries = layers.back().entries;
    if (entry_mark >= entries.size()) {
        canvas_defer_commands_since(canvas, mark, z);
        return;
    }
    std::vector<CanvasCommand> cut = cut_commands_since(canvas, mark);
    const auto filed = entries.begin() + static_cast<std::ptrdiff_t>(entry_mark);
    for (auto entry = filed; entry != entries.end(); ++entry)
        cut.insert(cut.end(), std::make_move_iterator(entry->commands.begin()),
                   std::make_move_iterator(entry->commands.end()));
    entries.erase(filed, entries.end());
    entries.push_back(DeferredEntry{z, std::move(cut)});
}

std::size_t canvas_deferred_entry_count(const Canvas& canvas) {
    const auto& layers = canvas.deferred_layers();
    return layers.empty() ? 0 : layers.back().entries.size();
}

void canvas_clip_deferred_layer(Canvas& canvas, std::size_t mark) {
    auto& layers = I::deferred_layers(canvas);
    const auto& commands = I::commands(canvas);
    if (layers.empty() || mark >= commands.size()) return;
    std::vector<CanvasCommand>& clip = layers.back().clip;
    std::copy_if(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), std::back_inserter(clip),
                 [](const CanvasCommand& command) { return command.kind() != CommandKind::SaveState; });
}

void canvas_pop_deferred_layer(Canvas& canvas) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty()) return;
    DeferredLayer layer = take_innermost(canvas);
    if (layers.empty()) {
        append_sorted(canvas, std::move(layer));
        return;
    }
    // The entries leave the container after its clips are restored: each takes them along.
    if (!layer.clip.empty()) {
        for (DeferredEntry& entry : layer.entries) {
            std::vector<CanvasCommand> clipped;
            clipped.reserve(entry.commands.size() + layer.clip.size() + 2);
            clipped.emplace_back(SaveState{});
            clipped.insert(clipped.end(), layer.clip.begin(), layer.clip.end());
            clipped.insert(clipped.end(), std::make_move_iterator(entry.commands.begin()),
                           std::make_move_iterator(entry.commands.end()));
            clipped.emplace_back(RestoreState{});
            entry.commands = std::move(clipped);
        }
    }
    // A nested layer joins its parent unsorted; the parent sorts them together.
    auto& parent = layers.back().entries;
    parent.insert(parent.end(), std::make_move_iterator(layer.entries.begin()),
                  std::make_move_iterator(layer.entries.end()));
}

void canvas_flush_deferred_layer(Canvas& canvas) {
    if (I::deferred_layers(canvas).empty()) return;
    append_sorted(canvas, take_innermost(canvas));
}

void canvas_set_page_size(Canvas& canvas, Pt width, Pt height) {
    I::page_size(canvas) = Size{width, height};
    record_meta(canvas, kMetaPageSize, milli(width) + "," + milli(height));
}

void canvas_set_page_presentation(Canvas& canvas, const PagePresentation& presentation) {
    const Pt bleed = presentation.bleed.raw() < 0 ? Pt{} : presentation.bleed;
    std::string value = milli(bleed);
    value += presentation.crop_marks ? ",1" : ",0";
    value += presentation.cross_marks ? ",1," : ",0,";
    value += format_i64_decimal(static_cast<std::int64_t>(presentation.orientation));
    record_meta(canvas, kMetaPagePresentation, std::move(value));
}

void canvas_mark_bbox(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    record_meta(canvas, kMetaBbox, rect_marker_text(Rect{x, y, width, height}));
}

std::string rect_marker_text(const Rect& rect) {
    return milli(rect.x) + "," + milli(rect.y) + "," + milli(rect.width) + "," + milli(rect.height);
}

void canvas_mark_scrollable_top(Canvas& canvas, Pt value) {
    mark_scrollable(canvas, canvas.suppress_scrollable_top(), kMetaScrollableTop, value);
}

void canvas_mark_scrollable_right(Canvas& canvas, Pt value) {
    mark_scrollable(canvas, canvas.suppress_scrollable_right(), kMetaScrollableRight, value);
}

void canvas_mark_scrollable_bottom(Canvas& canvas, Pt value) {
    mark_scrollable(canvas, canvas.suppress_scrollable_bottom(), kMetaScrollableBottom, value);
}

}  // namespace qm::canvas
