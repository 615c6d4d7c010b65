// Deferred z-layers (painting order of positioned boxes) and the page markers.
#include "canvas/canvas.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/numeric.h"

namespace qm::canvas {

namespace {

using I = detail::CanvasInternals;

// Up to this many entries a layer is sorted by insertion, above it by a stable merge sort.
constexpr std::size_t kInsertionSortMaxEntries = 20;

bool paints_before(const DeferredEntry& a, const DeferredEntry& b) {
    return a.z < b.z || (a.z == b.z && a.phase < b.phase);
}

// Ascending (z, phase), entries with equal keys in filing order.
void sort_layer(std::vector<DeferredEntry>& entries) {
    if (entries.size() > kInsertionSortMaxEntries) {
        std::stable_sort(entries.begin(), entries.end(), paints_before);
        return;
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        DeferredEntry moving = std::move(entries[i]);
        std::size_t j = i;
        for (; j > 0 && paints_before(moving, entries[j - 1]); --j) entries[j] = std::move(entries[j - 1]);
        entries[j] = std::move(moving);
    }
}

// Appends a run of commands to a list, the run's left-out tags placed after all the list holds.
void append_run(std::vector<CanvasCommand>& commands, LeftOutTags& left_out, std::vector<CanvasCommand>&& run,
                const LeftOutTags& run_left_out) {
    const std::uint64_t base = commands.size() + left_out.size();
    for (const std::uint32_t position : run_left_out) left_out.push_back(saturating_u32(base + position));
    commands.insert(commands.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
}

// The entries of one key that a layer passes on stay side by side through its parents' stable
// sorts, so they may join as one: a clip they take along is then recorded once per key.
void join_equal_keys(std::vector<DeferredEntry>& entries) {
    sort_layer(entries);
    std::size_t joined = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (joined > 0 && !paints_before(entries[joined - 1], entries[i]) &&
            entries[joined - 1].clip_scope == entries[i].clip_scope) {
            DeferredEntry& into = entries[joined - 1];
            append_run(into.commands, into.left_out, std::move(entries[i].commands), entries[i].left_out);
            continue;
        }
        if (joined != i) entries[joined] = std::move(entries[i]);
        ++joined;
    }
    entries.resize(joined);
}

// Puts a lifted run into a list of commands at its position there.
void insert_run(std::vector<CanvasCommand>& commands, LeftOutTags& left_out, std::size_t position, LiftedRun run) {
    const auto first_left_out = std::lower_bound(left_out.begin(), left_out.end(), position);
    const std::size_t index = position - static_cast<std::size_t>(first_left_out - left_out.begin());
    const std::size_t length = run.commands.size() + run.left_out.size();
    for (auto later = first_left_out; later != left_out.end(); ++later) *later = saturating_u32(*later + length);
    LeftOutTags moved;
    moved.reserve(run.left_out.size());
    for (const std::uint32_t at : run.left_out) moved.push_back(saturating_u32(position + at));
    left_out.insert(first_left_out, moved.begin(), moved.end());
    commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(run.commands.begin()),
                    std::make_move_iterator(run.commands.end()));
}

// Puts lifted runs back at their positions, `shift` added to each: the last first, so that the
// positions of the others still hold, and of runs at one position the first ahead of the others.
void insert_runs(std::vector<CanvasCommand>& commands, LeftOutTags& left_out, std::vector<LiftedRun> runs,
                 std::ptrdiff_t shift) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const LiftedRun& a, const LiftedRun& b) { return a.position < b.position; });
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const std::size_t position = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(run->position) + shift);
        insert_run(commands, left_out, position, std::move(*run));
    }
}

void append_sorted(Canvas& canvas, DeferredLayer layer) {
    sort_layer(layer.entries);
    for (auto& entry : layer.entries)
        append_run(I::commands(canvas), I::left_out(canvas), std::move(entry.commands), entry.left_out);
}

bool has_clip(const DeferredLayer& layer) { return !layer.clip.empty() || !layer.clip_left_out.empty(); }

// The innermost layer, taken off. The boxes lifted in it go back in at their containing block's
// layer (or the page's outermost); until then they go on out, past each clip to where it begins.
DeferredLayer take_innermost(Canvas& canvas) {
    auto& layers = I::deferred_layers(canvas);
    DeferredLayer layer = std::move(layers.back());
    layers.pop_back();
    if (layer.containing_block || layers.empty()) {
        insert_runs(I::commands(canvas), I::left_out(canvas), std::move(layer.lifted), 0);
    } else {
        for (LiftedRun& run : layer.lifted) {
            if (has_clip(layer)) run.position = std::min(run.position, *layer.clip_start);
            layers.back().lifted.push_back(std::move(run));
        }
    }
    layer.lifted.clear();
    return layer;
}

// The first left-out tag at or after mark, and the index in the page's commands of the first
// command at or after it.
std::pair<LeftOutTags::iterator, std::size_t> split_at(Canvas& canvas, std::size_t mark) {
    LeftOutTags& left_out = I::left_out(canvas);
    const auto first_left_out = std::lower_bound(left_out.begin(), left_out.end(), mark);
    return {first_left_out, mark - static_cast<std::size_t>(first_left_out - left_out.begin())};
}

// The runs of the innermost layer lifted at or after `position`, taken from it.
std::vector<LiftedRun> take_lifted_since(Canvas& canvas, std::size_t position) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty()) return {};
    std::vector<LiftedRun>& lifted = layers.back().lifted;
    const auto since = std::stable_partition(lifted.begin(), lifted.end(),
                                             [position](const LiftedRun& run) { return run.position < position; });
    std::vector<LiftedRun> taken(std::make_move_iterator(since), std::make_move_iterator(lifted.end()));
    lifted.erase(since, lifted.end());
    return taken;
}

// Moves the page's commands from the mark on to the end of a run, the state back to the mark's;
// the boxes lifted out of them go back in with them. Hidden content stays an artifact where the run
// is painted.
void move_commands_since(Canvas& canvas, const DeferralMark& mark, std::vector<CanvasCommand>& run,
                         LeftOutTags& run_left_out) {
    auto& commands = I::commands(canvas);
    LeftOutTags& left_out = I::left_out(canvas);
    const bool hidden = canvas.hides_structure();
    if (hidden) run.emplace_back(BeginArtifact{});
    const auto [first_left_out, index] = split_at(canvas, mark.commands);
    const std::uint64_t base = run.size() + run_left_out.size();
    for (auto position = first_left_out; position != left_out.end(); ++position)
        run_left_out.push_back(saturating_u32(base + *position - mark.commands));
    left_out.erase(first_left_out, left_out.end());
    const auto first = commands.begin() + static_cast<std::ptrdiff_t>(index);
    run.insert(run.end(), std::make_move_iterator(first), std::make_move_iterator(commands.end()));
    commands.erase(first, commands.end());
    I::state(canvas) = mark.state;
    insert_runs(run, run_left_out, take_lifted_since(canvas, mark.commands),
                static_cast<std::ptrdiff_t>(base) - static_cast<std::ptrdiff_t>(mark.commands));
    if (hidden) run.emplace_back(EndMarkedContent{});
}

// The commands of the page from the mark on, removed from it and saved and restored around, the
// state back to the mark's; none when the mark is at the end.
DeferredEntry cut_commands_since(Canvas& canvas, const DeferralMark& mark, std::int32_t z, PaintPhase phase,
                                 ClipScope clip_scope = ClipScope::EveryLayer) {
    DeferredEntry cut{z, phase, {}, {}, clip_scope};
    if (mark.commands >= canvas_command_count(canvas)) return cut;
    cut.commands.reserve(canvas_command_count(canvas) - mark.commands + 2);
    cut.commands.emplace_back(SaveState{});
    move_commands_since(canvas, mark, cut.commands, cut.left_out);
    cut.commands.emplace_back(RestoreState{});
    return cut;
}

// An inline entry is the last entry filed in its stacking context: none came after it in its
// layer, none in the layers opened since.
bool continues_inline_entry(const std::vector<DeferredLayer>& layers, const InlineEnd& last) {
    if (layers[last.layer].entries.size() != last.entries) return false;
    for (std::size_t inner = last.layer + 1; inner < layers.size(); ++inner)
        if (!layers[inner].entries.empty()) return false;
    return true;
}

// A mark without making the tracked state unknown.
DeferralMark mark_here(const Canvas& canvas) {
    return DeferralMark{canvas_command_count(canvas), canvas_deferred_entry_count(canvas), canvas.state()};
}

std::string milli(Pt value) { return format_i64_decimal(pt_to_milli(value)); }

void mark_scrollable(Canvas& canvas, std::uint32_t suppressed, std::string_view key, Pt value) {
    if (suppressed != 0) return;
    canvas_meta_owned(canvas, key, milli(value));
}

}  // namespace

DeferralMark canvas_deferral_mark(Canvas& canvas) {
    const DeferralMark mark = mark_here(canvas);
    I::state(canvas).unknown_fields = kAllTrackedFields;
    // Entries filed from here on are told apart from those before: inline content does not join one.
    if (auto& layers = I::deferred_layers(canvas); !layers.empty()) layers.back().inline_end.reset();
    return mark;
}

void canvas_push_deferred_layer(Canvas& canvas, bool containing_block) {
    auto& layers = I::deferred_layers(canvas);
    DeferredLayer layer;
    layer.containing_block = containing_block;
    // Inline content of the new layer may go on in the outer one's last entry, unless content
    // open there is drawing it.
    if (!layers.empty() && !layers.back().inline_open) layer.inline_end = layers.back().inline_end;
    layers.push_back(std::move(layer));
}

void canvas_defer_commands_since(Canvas& canvas, const DeferralMark& mark, std::int32_t z, PaintPhase phase,
                                 ClipScope clip_scope) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty() || mark.commands >= canvas_command_count(canvas)) return;
    layers.back().entries.push_back(cut_commands_since(canvas, mark, z, phase, clip_scope));
    layers.back().inline_end.reset();
}

void canvas_defer_child_since(Canvas& canvas, const DeferralMark& mark, std::int32_t z, ClipScope clip_scope) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty()) return;
    std::vector<DeferredEntry>& entries = layers.back().entries;
    if (mark.entries >= entries.size()) {
        canvas_defer_commands_since(canvas, mark, z, PaintPhase::Positioned, clip_scope);
        return;
    }
    DeferredEntry cut = cut_commands_since(canvas, mark, z, PaintPhase::Positioned, clip_scope);
    const auto filed = entries.begin() + static_cast<std::ptrdiff_t>(mark.entries);
    for (auto entry = filed; entry != entries.end(); ++entry)
        append_run(cut.commands, cut.left_out, std::move(entry->commands), entry->left_out);
    entries.erase(filed, entries.end());
    entries.push_back(std::move(cut));
    layers.back().inline_end.reset();
}

bool canvas_clip_escaped_by_positioned_box(const Canvas& canvas) {
    const auto& layers = canvas.deferred_layers();
    for (auto layer = layers.rbegin(); layer != layers.rend() && !layer->containing_block; ++layer)
        if (has_clip(*layer)) return true;
    return false;
}

void canvas_lift_since(Canvas& canvas, const DeferralMark& mark) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty() || mark.commands >= canvas_command_count(canvas)) return;
    DeferredEntry cut = cut_commands_since(canvas, mark, 0, PaintPhase::Positioned);
    layers.back().lifted.push_back(LiftedRun{mark.commands, std::move(cut.commands), std::move(cut.left_out)});
    layers.back().inline_end.reset();
}

std::size_t canvas_deferred_entry_count(const Canvas& canvas) {
    const auto& layers = canvas.deferred_layers();
    return layers.empty() ? 0 : layers.back().entries.size();
}

void canvas_gather_entries_since(Canvas& canvas, std::size_t entry_mark, PaintPhase first, PaintPhase last) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty() || entry_mark >= layers.back().entries.size()) return;
    std::vector<DeferredEntry>& entries = layers.back().entries;
    // The entries left after it are not the ones counted when inline content was last filed.
    layers.back().inline_end.reset();
    const auto filed = entries.begin() + static_cast<std::ptrdiff_t>(entry_mark);
    const auto kept = std::stable_partition(filed, entries.end(), [first, last](const DeferredEntry& entry) {
        return entry.z != 0 || entry.phase < first || entry.phase > last;
    });
    std::vector<DeferredEntry> gathered(std::make_move_iterator(kept), std::make_move_iterator(entries.end()));
    entries.erase(kept, entries.end());
    sort_layer(gathered);
    for (DeferredEntry& entry : gathered)
        append_run(I::commands(canvas), I::left_out(canvas), std::move(entry.commands), entry.left_out);
}

void canvas_defer_whole_since(Canvas& canvas, const DeferralMark& mark, PaintPhase phase, ClipScope clip_scope) {
    if (!canvas.paints_by_phase()) return;
    canvas_gather_entries_since(canvas, mark.entries, PaintPhase::Floats, phase);
    canvas_defer_commands_since(canvas, mark, 0, phase, clip_scope);
}

std::optional<DeferralMark> canvas_open_inline_content(Canvas& canvas) {
    auto& layers = I::deferred_layers(canvas);
    if (!canvas.paints_by_phase() || layers.empty() || layers.back().inline_open) return std::nullopt;
    DeferredLayer& layer = layers.back();
    layer.inline_open = true;
    const DeferralMark mark = mark_here(canvas);
    // Nothing was filed since the last inline content: this content goes on in its entry, in the
    // state it ended in, and need not set that again. What stayed on the page between paints
    // before both either way.
    layer.inline_joined.reset();
    if (layer.inline_end && continues_inline_entry(layers, *layer.inline_end)) layer.inline_joined = layer.inline_end;
    if (layer.inline_joined)
        I::state(canvas) = layer.inline_joined->state;
    else
        I::state(canvas).unknown_fields = kAllTrackedFields;
    return mark;
}

void canvas_close_inline_content(Canvas& canvas, const DeferralMark& mark) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty()) return;
    DeferredLayer& layer = layers.back();
    layer.inline_open = false;
    if (mark.commands >= canvas_command_count(canvas)) {
        // The page drew nothing since: its state is the mark's, whatever the content counted on.
        I::state(canvas) = mark.state;
        return;
    }
    CanvasState end = canvas.state();
    if (layer.inline_joined) {
        const InlineEnd last = *layer.inline_joined;
        DeferredEntry& joined = layers[last.layer].entries[last.entries - 1];
        // Before the entry's closing RestoreState, after the inline content filed while this was
        // drawn, as in entries of their own; each of those is saved and restored around.
        joined.commands.pop_back();
        const auto filed = layer.entries.begin() + static_cast<std::ptrdiff_t>(mark.entries);
        const auto kept = std::stable_partition(filed, layer.entries.end(), [](const DeferredEntry& entry) {
            return entry.z != 0 || entry.phase != PaintPhase::Inline;
        });
        for (auto entry = kept; entry != layer.entries.end(); ++entry)
            append_run(joined.commands, joined.left_out, std::move(entry->commands), entry->left_out);
        layer.entries.erase(kept, layer.entries.end());
        move_commands_since(canvas, mark, joined.commands, joined.left_out);
        joined.commands.emplace_back(RestoreState{});
        layer.inline_end = InlineEnd{last.layer, last.entries, std::move(end)};
        return;
    }
    layer.entries.push_back(cut_commands_since(canvas, mark, 0, PaintPhase::Inline));
    layer.inline_end = InlineEnd{layers.size() - 1, layer.entries.size(), std::move(end)};
}

void canvas_paint_in_document_order(Canvas& canvas) { I::paints_by_phase(canvas) = false; }

void canvas_clip_deferred_layer(Canvas& canvas, std::size_t mark) {
    auto& layers = I::deferred_layers(canvas);
    const std::size_t count = canvas_command_count(canvas);
    if (layers.empty() || mark >= count) return;
    // The layer's entries leave it through its clip, apart from those before.
    layers.back().inline_end.reset();
    const auto& commands = I::commands(canvas);
    const LeftOutTags& left_out = I::left_out(canvas);
    auto [next_left_out, index] = split_at(canvas, mark);
    DeferredLayer& layer = layers.back();
    if (!layer.clip_start) layer.clip_start = mark;
    for (std::size_t position = mark; position < count; ++position) {
        if (next_left_out != left_out.end() && *next_left_out == position) {
            layer.clip_left_out.push_back(saturating_u32(layer.clip.size() + layer.clip_left_out.size()));
            ++next_left_out;
        } else if (const CanvasCommand& command = commands[index++]; command.kind() != CommandKind::SaveState) {
            layer.clip.push_back(command);
        }
    }
}

void canvas_pop_deferred_layer(Canvas& canvas) {
    auto& layers = I::deferred_layers(canvas);
    if (layers.empty()) return;
    DeferredLayer layer = take_innermost(canvas);
    if (layers.empty()) {
        append_sorted(canvas, std::move(layer));
        return;
    }
    const bool clipped = has_clip(layer);
    // Inline content after it may go on in the entry the layer's last went to, when that is the
    // last the layer passes on, outside any clip of its.
    std::optional<InlineEnd> last_inline = std::move(layer.inline_end);
    if (last_inline && last_inline->layer == layers.size() &&
        (clipped || last_inline->entries != layer.entries.size()))
        last_inline.reset();
    // The entries leave the container after its clips are restored: each takes them along, but
    // for an absolutely positioned box whose containing block is further out.
    if (clipped) {
        join_equal_keys(layer.entries);
        for (DeferredEntry& entry : layer.entries) {
            if (entry.clip_scope == ClipScope::FromContainingBlock && !layer.containing_block) continue;
            std::vector<CanvasCommand> clipped;
            LeftOutTags clipped_left_out;
            clipped.reserve(entry.commands.size() + layer.clip.size() + 2);
            clipped.emplace_back(SaveState{});
            append_run(clipped, clipped_left_out, std::vector<CanvasCommand>(layer.clip), layer.clip_left_out);
            append_run(clipped, clipped_left_out, std::move(entry.commands), entry.left_out);
            clipped.emplace_back(RestoreState{});
            entry.commands = std::move(clipped);
            entry.left_out = std::move(clipped_left_out);
        }
    }
    // Past its containing block a positioned box is clipped as everything else is.
    if (layer.containing_block)
        for (DeferredEntry& entry : layer.entries) entry.clip_scope = ClipScope::EveryLayer;
    // A nested layer joins its parent unsorted; the parent sorts them together.
    auto& parent = layers.back().entries;
    parent.insert(parent.end(), std::make_move_iterator(layer.entries.begin()),
                  std::make_move_iterator(layer.entries.end()));
    // Content open in the parent files what the layer passed on with its own.
    if (!last_inline || layers.back().inline_open) return;
    if (last_inline->layer == layers.size())
        *last_inline = InlineEnd{layers.size() - 1, parent.size(), std::move(last_inline->state)};
    layers.back().inline_end = std::move(last_inline);
}

void canvas_flush_deferred_layer(Canvas& canvas) {
    if (I::deferred_layers(canvas).empty()) return;
    append_sorted(canvas, take_innermost(canvas));
}

void canvas_set_page_size(Canvas& canvas, Pt width, Pt height) {
    I::page_size(canvas) = Size{width, height};
    canvas_meta_owned(canvas, kMetaPageSize, milli(width) + "," + milli(height));
}

void canvas_set_page_presentation(Canvas& canvas, const PagePresentation& presentation) {
    const Pt bleed = presentation.bleed.raw() < 0 ? Pt{} : presentation.bleed;
    std::string value = milli(bleed);
    value += presentation.crop_marks ? ",1" : ",0";
    value += presentation.cross_marks ? ",1," : ",0,";
    value += format_i64_decimal(static_cast<std::int64_t>(presentation.orientation));
    canvas_meta_owned(canvas, kMetaPagePresentation, std::move(value));
}

void canvas_mark_bbox(Canvas& canvas, Pt x, Pt y, Pt width, Pt height) {
    canvas_meta_owned(canvas, kMetaBbox, rect_marker_text(Rect{x, y, width, height}));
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
