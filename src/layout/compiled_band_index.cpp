#include "layout/compiled_band_index.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "base/panic.h"
#include "layout/meta_flowable.h"

namespace qm::layout {

using canvas::pt_add;
using canvas::pt_sub;

bool only_sets_state(canvas::CommandKind kind) {
    using K = canvas::CommandKind;
    switch (kind) {
        case K::Translate: case K::CssTransformOrigin: case K::Scale: case K::Rotate: case K::ConcatMatrix:
        case K::SetFillColor: case K::SetStrokeColor: case K::SetLineWidth: case K::SetLineCap:
        case K::SetLineJoin: case K::SetMiterLimit: case K::SetDash: case K::SetOpacity: case K::SetBlendMode:
        case K::SetFontName: case K::SetFontSize: case K::SetTextRenderingMode: case K::ClipRect:
            return true;
        default:
            return false;
    }
}

Pt span_middle(const CompiledTextSpan& span) {
    const Pt half = canvas::pt_from_milli(canvas::pt_to_milli(pt_sub(span.baseline, span.top)) / 2);
    return pt_add(span.top, half);
}

Pt span_descent_bottom(const CompiledTextSpan& span) {
    const Pt descent = canvas::pt_from_milli(canvas::pt_to_milli(pt_sub(span.baseline, span.top)) / 4);
    return pt_add(span.baseline, descent);
}

namespace {

constexpr Pt kAboveAll = Pt::from_raw(canvas::kPtRawMin);
constexpr Pt kBelowAll = Pt::from_raw(canvas::kPtRawMax);
constexpr std::int64_t kNoDepth = std::numeric_limits<std::int64_t>::max();

// The saved states, elements and marked scopes a command opens and closes.
enum class Nest : std::uint8_t { None, Save, Tag, Scope };

Nest opens(const canvas::CanvasCommand& command) {
    const canvas::CommandKind kind = command.kind();
    if (kind == canvas::CommandKind::SaveState) return Nest::Save;
    if (kind == canvas::CommandKind::BeginTag || kind == canvas::CommandKind::BeginTagActualText) return Nest::Tag;
    if (const auto* meta = command.get_if<canvas::Meta>(); meta && meta->key == kMetaDiagScopeBegin) return Nest::Scope;
    return Nest::None;
}

Nest closes(const canvas::CanvasCommand& command) {
    const canvas::CommandKind kind = command.kind();
    if (kind == canvas::CommandKind::RestoreState) return Nest::Save;
    if (kind == canvas::CommandKind::EndTag) return Nest::Tag;
    if (const auto* meta = command.get_if<canvas::Meta>(); meta && meta->key == kMetaDiagScopeEnd) return Nest::Scope;
    return Nest::None;
}

canvas::CommandKind closing_kind(Nest opened) {
    if (opened == Nest::Save) return canvas::CommandKind::RestoreState;
    return opened == Nest::Tag ? canvas::CommandKind::EndTag : canvas::CommandKind::Meta;
}

// What the index reads of one command: whether it is a text line, an image or part of a paint
// run, met in the order of the commands.
class CommandContent {
public:
    CommandContent(const std::vector<CompiledTextSpan>& lines, const std::vector<CompiledTextSpan>& images,
                   const std::vector<CompiledPaintRun>& paints)
        : lines_(lines), images_(images), paints_(paints) {}

    const CompiledTextSpan* line(std::size_t at) { return next_at(lines_, next_line_, at); }
    const CompiledTextSpan* image(std::size_t at) { return next_at(images_, next_image_, at); }
    const CompiledPaintRun* paint(std::size_t at) {
        while (next_paint_ < paints_.size() && paints_[next_paint_].last < at) ++next_paint_;
        if (next_paint_ < paints_.size() && paints_[next_paint_].first <= at) return &paints_[next_paint_];
        return nullptr;
    }

private:
    static const CompiledTextSpan* next_at(const std::vector<CompiledTextSpan>& spans, std::size_t& next,
                                           std::size_t at) {
        while (next < spans.size() && spans[next].command < at) ++next;
        return next < spans.size() && spans[next].command == at ? &spans[next] : nullptr;
    }

    const std::vector<CompiledTextSpan>& lines_;
    const std::vector<CompiledTextSpan>& images_;
    const std::vector<CompiledPaintRun>& paints_;
    std::size_t next_line_ = 0;
    std::size_t next_image_ = 0;
    std::size_t next_paint_ = 0;
};

// Elements (or marked scopes) as a band meets them: whether each holds text or an image, from a
// content command inside it or from one closed inside it.
class ContentHolders {
public:
    std::size_t open() {
        open_.push_back(holds_.size());
        holds_.push_back(false);
        return open_.back();
    }
    // Closes the innermost; false when none is open.
    bool close() {
        if (open_.empty()) return false;
        const bool held = holds_[open_.back()];
        open_.pop_back();
        if (held && !open_.empty()) holds_[open_.back()] = true;
        return true;
    }
    void see_content() {
        if (!open_.empty()) holds_[open_.back()] = true;
    }
    std::optional<std::size_t> innermost() const {
        return open_.empty() ? std::nullopt : std::optional<std::size_t>(open_.back());
    }
    bool holds(std::size_t holder) const { return holds_[holder]; }

private:
    std::vector<std::size_t> open_;
    std::vector<bool> holds_;
};

// The element or scope of each tag and marker, in the order of the commands, and whether a band
// showing none of its content leaves the command out: an element's tags are left out inside
// marked content when it holds text or an image, a scope's markers when it holds any.
struct Holders {
    std::vector<std::size_t> of_command;
    std::vector<bool> left_out;
};

}  // namespace

// What reading a range of commands does to the nesting a band tracks, what of it a band keeps
// wherever its content lies, and where its content lies.
struct BandSkipIndex::Summary {
    // Net change and lowest running total of the open saved states, elements and scopes.
    std::int64_t saves = 0, tags = 0, scopes = 0;
    std::int64_t lowest_saves = 0, lowest_tags = 0, lowest_scopes = 0;
    // The fewest of its own saved states open at a state change, of its own scopes at a marker.
    std::int64_t state_depth = kNoDepth;
    std::int64_t marker_depth = kNoDepth;
    // A command that a band keeps wherever its content lies (an image, a clip by a path, what is
    // drawn under a scale), or a marker of a scope holding no content.
    bool kept = false;
    bool has_tags = false;
    // A tag that a band showing none of its element's content keeps: of an element outside
    // marked content or holding no content.
    bool kept_tags = false;
    std::uint32_t first_line = kNone;
    Pt bottom = kAboveAll;
    Pt line_top = kBelowAll;
    Pt paint_top = kBelowAll;

    void then(const Summary& next) {
        const auto deeper = [](std::int64_t base, std::int64_t depth) {
            return depth == kNoDepth ? kNoDepth : base + depth;
        };
        lowest_saves = std::min(lowest_saves, saves + next.lowest_saves);
        lowest_tags = std::min(lowest_tags, tags + next.lowest_tags);
        lowest_scopes = std::min(lowest_scopes, scopes + next.lowest_scopes);
        state_depth = std::min(state_depth, deeper(saves, next.state_depth));
        marker_depth = std::min(marker_depth, deeper(scopes, next.marker_depth));
        saves += next.saves;
        tags += next.tags;
        scopes += next.scopes;
        kept = kept || next.kept;
        has_tags = has_tags || next.has_tags;
        kept_tags = kept_tags || next.kept_tags;
        if (first_line == kNone) first_line = next.first_line;
        bottom = canvas::pt_max(bottom, next.bottom);
        line_top = canvas::pt_min(line_top, next.line_top);
        paint_top = canvas::pt_min(paint_top, next.paint_top);
    }

    // Whether a band treating tags so keeps anything of the range where all its content lies in
    // other bands.
    bool keeps_something(BandSpan::Tags treated) const {
        const bool balanced = saves == 0 && tags == 0 && scopes == 0 && lowest_saves >= 0 && lowest_tags >= 0 &&
                              lowest_scopes >= 0 && state_depth >= 1 && marker_depth >= 1;
        if (kept || !balanced) return true;
        switch (treated) {
            case BandSpan::Tags::Ignored: return false;
            case BandSpan::Tags::Dropped: return kept_tags;
            case BandSpan::Tags::Kept: return has_tags;
        }
        return true;
    }
};

// Files the children of every piece in one pass over the drawing.
struct BandSkipIndex::Builder {
    // Pieces shorter than this, and runs of commands, are read whole where a band does not pass
    // over them.
    static constexpr std::uint32_t kReadByParts = 64;

    struct Open {
        std::uint32_t begin;
        // The kind of command that closes it.
        canvas::CommandKind closed_by;
        std::vector<Child> children = {};
        std::vector<Summary> summaries = {};
        Summary summary = {};
    };

    std::vector<std::vector<Child>>& parts;
    std::vector<Open> open = {};
    // The run of commands between pieces being gathered.
    std::optional<std::uint32_t> run_begin = {};
    Summary run = {};

    void add_child(std::uint32_t begin, std::uint32_t end, const Summary& summary, std::uint32_t own_parts) {
        Open& parent = open.back();
        Child child;
        child.begin = begin;
        child.end = end;
        child.first_line = summary.first_line;
        child.parts = own_parts;
        parent.children.push_back(child);
        parent.summaries.push_back(summary);
        parent.summary.then(summary);
    }
    void add_to_run(std::uint32_t at, const Summary& summary) {
        if (!run_begin) run_begin = at;
        run.then(summary);
        if (at + 1 - *run_begin >= kReadByParts) end_run(at + 1);
    }
    void end_run(std::uint32_t end) {
        if (run_begin) add_child(*run_begin, end, run, kNone);
        run_begin.reset();
        run = Summary{};
    }
    // Closes the innermost piece at `end`, filing its children when it is read by parts.
    void close(std::uint32_t end) {
        Open piece = std::move(open.back());
        open.pop_back();
        std::uint32_t own_parts = kNone;
        if (open.empty() || end - piece.begin >= kReadByParts) {
            own_parts = static_cast<std::uint32_t>(parts.size());
            parts.push_back(finish(std::move(piece.children), piece.summaries));
        }
        if (!open.empty()) add_child(piece.begin, end, piece.summary, own_parts);
    }

    static std::vector<Child> finish(std::vector<Child> children, const std::vector<Summary>& summaries) {
        const auto count = static_cast<std::uint32_t>(children.size());
        Pt bottom = kAboveAll;
        std::uint32_t last_with_line = kNone;
        for (std::uint32_t at = 0; at < count; ++at) {
            bottom = canvas::pt_max(bottom, summaries[at].bottom);
            children[at].bottom_so_far = bottom;
            if (summaries[at].first_line != kNone) last_with_line = at;
            children[at].last_with_line = last_with_line;
        }
        Pt line_top = kBelowAll;
        Pt paint_top = kBelowAll;
        std::uint32_t next_kept[3] = {count, count, count};
        for (std::uint32_t at = count; at-- > 0;) {
            line_top = canvas::pt_min(line_top, summaries[at].line_top);
            paint_top = canvas::pt_min(paint_top, summaries[at].paint_top);
            children[at].line_top_after = line_top;
            children[at].paint_top_after = paint_top;
            for (std::uint8_t tags = 0; tags < 3; ++tags) {
                if (summaries[at].keeps_something(static_cast<BandSpan::Tags>(tags))) next_kept[tags] = at;
                children[at].next_kept[tags] = next_kept[tags];
            }
        }
        return children;
    }
};

BandSkipIndex::BandSkipIndex(const std::vector<canvas::CanvasCommand>& commands,
                             const std::vector<CompiledTextSpan>& lines, const std::vector<CompiledTextSpan>& images,
                             const std::vector<CompiledPaintRun>& paints, Pt paint_reach) {
    QM_VERIFY(commands.size() < kNone);
    // Which elements and scopes hold content, as the band's own reading finds them.
    Holders tag_holders;
    Holders marker_holders;
    {
        CommandContent content(lines, images, paints);
        ContentHolders elements;
        ContentHolders scopes;
        // Per element: whether it is marked content, and whether the one around it is.
        std::vector<std::pair<bool, bool>> marked;
        for (std::size_t at = 0; at < commands.size(); ++at) {
            const canvas::CanvasCommand& command = commands[at];
            const Nest opened = opens(command);
            const Nest closed = closes(command);
            if (opened == Nest::Tag) {
                const std::optional<std::size_t> around = elements.innermost();
                const bool inside_marked = around && marked[*around].first;
                const auto* tag = command.get_if<canvas::BeginTag>();
                tag_holders.of_command.push_back(elements.open());
                marked.emplace_back(inside_marked || tag == nullptr || !tag->group_only, inside_marked);
            } else if (closed == Nest::Tag) {
                const std::optional<std::size_t> element = elements.innermost();
                elements.close();
                tag_holders.of_command.push_back(element.value_or(kNone));
            } else if (command.kind() == canvas::CommandKind::Meta) {
                const std::optional<std::size_t> scope = scopes.innermost();
                if (opened == Nest::Scope) {
                    marker_holders.of_command.push_back(scopes.open());
                } else {
                    if (closed == Nest::Scope) scopes.close();
                    marker_holders.of_command.push_back(scope.value_or(kNone));
                }
            } else if (content.line(at) || content.image(at)) {
                elements.see_content();
                scopes.see_content();
            }
        }
        for (const std::size_t element : tag_holders.of_command)
            tag_holders.left_out.push_back(element != kNone && marked[element].second && elements.holds(element));
        for (const std::size_t scope : marker_holders.of_command)
            marker_holders.left_out.push_back(scope != kNone && scopes.holds(scope));
    }

    CommandContent content(lines, images, paints);
    std::size_t next_tag = 0;
    std::size_t next_marker = 0;
    // What one command does to a band that shows none of its content.
    const auto alone = [&](std::size_t at, Nest opened, Nest closed) {
        const canvas::CanvasCommand& command = commands[at];
        const canvas::CommandKind kind = command.kind();
        Summary summary;
        if (opened == Nest::Save) {
            summary.saves = 1;
        } else if (closed == Nest::Save) {
            summary.saves = summary.lowest_saves = -1;
        } else if (opened == Nest::Tag || closed == Nest::Tag) {
            summary.has_tags = true;
            summary.kept_tags = !tag_holders.left_out[next_tag++];
            summary.tags = opened == Nest::Tag ? 1 : -1;
            summary.lowest_tags = std::min<std::int64_t>(summary.tags, 0);
        } else if (kind == canvas::CommandKind::Meta) {
            summary.kept = !marker_holders.left_out[next_marker++];
            if (opened == Nest::Scope) summary.scopes = 1;
            else if (closed == Nest::Scope) summary.scopes = summary.lowest_scopes = -1;
            else summary.marker_depth = 0;
        } else if (only_sets_state(kind)) {
            summary.state_depth = 0;
        } else if (const CompiledTextSpan* line = content.line(at)) {
            summary.first_line = static_cast<std::uint32_t>(at);
            summary.bottom = summary.line_top = span_middle(*line);
        } else if (const CompiledPaintRun* paint = content.paint(at)) {
            summary.bottom = pt_add(paint->bottom, paint_reach);
            summary.paint_top = pt_sub(paint->top, paint_reach);
        } else {
            // Images, what is drawn under other transforms, and all else a band keeps.
            summary.kept = true;
        }
        return summary;
    };

    Builder builder{parts_};
    // The whole drawing, which no command closes.
    builder.open.push_back(Builder::Open{0, canvas::CommandKind::EndTag});
    for (std::size_t at = 0; at < commands.size(); ++at) {
        const auto index = static_cast<std::uint32_t>(at);
        const Nest opened = opens(commands[at]);
        const Nest closed = closes(commands[at]);
        const Summary summary = alone(at, opened, closed);
        if (opened != Nest::None) {
            builder.end_run(index);
            builder.open.push_back(Builder::Open{index, closing_kind(opened)});
            builder.add_child(index, index + 1, summary, kNone);
        } else if (closed != Nest::None && builder.open.size() > 1 &&
                   builder.open.back().closed_by == commands[at].kind()) {
            builder.end_run(index);
            builder.add_child(index, index + 1, summary, kNone);
            builder.close(index + 1);
        } else {
            builder.add_to_run(index, summary);
        }
    }
    const auto end = static_cast<std::uint32_t>(commands.size());
    builder.end_run(end);
    while (!builder.open.empty()) builder.close(end);
    // The whole drawing's children were filed last: they go first.
    std::rotate(parts_.begin(), parts_.end() - 1, parts_.end());
    const auto filed = static_cast<std::uint32_t>(parts_.size());
    for (std::vector<Child>& children : parts_)
        for (Child& child : children)
            if (child.parts != kNone) child.parts = (child.parts + 1) % filed;
}

std::vector<std::size_t> BandSkipIndex::commands_to_read(const BandSpan& band) const {
    std::vector<std::size_t> read;
    if (parts_.empty()) return read;
    const auto tags = static_cast<std::size_t>(band.tags);
    // The children being read, and the next of each.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reading = {{0, 0}};
    while (!reading.empty()) {
        const std::vector<Child>& children = parts_[reading.back().first];
        const std::uint32_t next = reading.back().second;
        if (next == children.size()) {
            reading.pop_back();
            continue;
        }
        const Child& child = children[next];
        // Children a band keeps nothing of, all above it or all below it.
        std::uint32_t passed = next;
        const std::uint32_t stop = child.next_kept[tags];
        if (stop > next && band.above && child.bottom_so_far < band.from) {
            const auto after = std::partition_point(children.begin() + next, children.begin() + stop,
                                                    [&](const Child& c) { return c.bottom_so_far < band.from; });
            passed = static_cast<std::uint32_t>(after - children.begin());
        } else if (stop > next && band.below && band.to <= child.line_top_after && band.to < child.paint_top_after) {
            passed = stop;
        }
        if (passed > next) {
            // They read as one of their lines, for the elements and scopes around them.
            const std::uint32_t with_line = children[passed - 1].last_with_line;
            if (with_line != kNone && with_line >= next) read.push_back(children[with_line].first_line);
            reading.back().second = passed;
            continue;
        }
        reading.back().second = next + 1;
        if (child.parts != kNone) {
            reading.emplace_back(child.parts, 0);
        } else {
            for (std::uint32_t at = child.begin; at < child.end; ++at) read.push_back(at);
        }
    }
    return read;
}

namespace {

std::vector<Pt> descent_feet(const std::vector<CompiledTextSpan>& lines) {
    std::vector<Pt> feet;
    feet.reserve(lines.size());
    for (const CompiledTextSpan& line : lines) feet.push_back(span_descent_bottom(line));
    return feet;
}

}  // namespace

std::vector<std::size_t> BoxCutIndex::by_top(const std::vector<CompiledTextSpan>& boxes) {
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
    std::stable_sort(order.begin(), order.end(),
                     [&boxes](std::size_t a, std::size_t b) { return boxes[a].top < boxes[b].top; });
    return order;
}

BoxCutIndex::BoxCutIndex(const std::vector<CompiledTextSpan>& boxes) : BoxCutIndex(boxes, by_top(boxes)) {}

BoxCutIndex::BoxCutIndex(const std::vector<CompiledTextSpan>& boxes, const std::vector<std::size_t>& order) {
    std::vector<Pt> baselines;
    tops_.reserve(order.size());
    baselines.reserve(order.size());
    for (const std::size_t at : order) {
        tops_.push_back(boxes[at].top);
        baselines.push_back(boxes[at].baseline);
    }
    baselines_ = HighestPts(baselines);
}

LineCutIndex::LineCutIndex(const std::vector<CompiledTextSpan>& lines) : LineCutIndex(lines, descent_feet(lines)) {}

LineCutIndex::LineCutIndex(const std::vector<CompiledTextSpan>& lines, const std::vector<Pt>& feet)
    : LineCutIndex(lines, feet, by_top(lines)) {}

LineCutIndex::LineCutIndex(const std::vector<CompiledTextSpan>& lines, const std::vector<Pt>& feet,
                           const std::vector<std::size_t>& order)
    : BoxCutIndex(lines, order) {
    QM_VERIFY(feet.size() == lines.size());
    std::vector<Pt> baselines;
    std::vector<Pt> descenders;
    baselines.reserve(order.size());
    descenders.reserve(order.size());
    for (const std::size_t at : order) {
        baselines.push_back(lines[at].baseline);
        descenders.push_back(feet[at]);
    }
    descenders_ = HighestPts(descenders);
    lowest_baselines_ = LowestPts(baselines);
    lowest_descenders_ = LowestPts(descenders);
    feet_ = std::move(descenders);
}

std::size_t BoxCutIndex::first_reaching_below(const HighestPts& tree, std::size_t end, Pt y) {
    return tree.first_passing(0, end, [y](Pt value) { return y < value; });
}

std::size_t BoxCutIndex::starting_above(Pt y) const {
    return static_cast<std::size_t>(std::lower_bound(tops_.begin(), tops_.end(), y) - tops_.begin());
}

// The boxes starting above a point are those before it in the order of their tops; of those
// reaching below it, the first starts highest.
Pt BoxCutIndex::cut_above_crossed_boxes(Pt cut) const { return top_of_first_crossed(baselines_, cut); }

Pt BoxCutIndex::top_of_first_crossed(const HighestPts& bottoms, Pt cut) const {
    const std::size_t end = starting_above(cut);
    const std::size_t crossing = first_reaching_below(bottoms, end, cut);
    return crossing == end ? cut : tops_[crossing];
}

Pt LineCutIndex::cut_above_crossed_lines(Pt cut) const { return top_of_first_crossed(descenders_, cut); }

Pt LineCutIndex::cut_clear_of_em_boxes(Pt cut) const {
    Pt chosen = cut;
    for (;;) {
        const std::size_t end = starting_above(chosen);
        const std::size_t crossing = first_reaching_below(baselines_, end, chosen);
        if (crossing == end) return chosen;
        chosen = tops_[crossing];
    }
}

Pt LineCutIndex::cut_between_lines(Pt cut) const {
    const Pt chosen = cut_above_crossed_lines(cut);
    return chosen < cut ? cut_clear_of_em_boxes(chosen) : chosen;
}

bool LineCutIndex::holds(const LowestPts& tree, const WindowStart& from, Pt to) const {
    const auto end = static_cast<std::size_t>(std::upper_bound(tops_.begin(), tops_.end(), to) - tops_.begin());
    // Past the lines shown before: the few of the cells beside the one a parting cut moved on.
    for (std::size_t first = starting_above(from.top);;) {
        const std::size_t held = tree.first_passing(first, end, [to](Pt bottom) { return bottom <= to; });
        if (held == end) return false;
        if (!from.shown_earlier(feet_[held])) return true;
        first = held + 1;
    }
}

bool LineCutIndex::holds_line(const WindowStart& from, Pt to) const { return holds(lowest_baselines_, from, to); }

bool LineCutIndex::holds_line_with_descent(const WindowStart& from, Pt to) const {
    return holds(lowest_descenders_, from, to);
}

}  // namespace qm::layout
