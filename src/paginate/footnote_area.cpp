#include "paginate/footnote_area.h"

#include <optional>
#include <utility>

#include "layout/flowable.h"

namespace qm::paginate {

namespace {

using layout::FootnoteDisplay;

bool is_block(const FootnoteEntry& entry) {
    return entry.footnote_display == FootnoteDisplay::Block;
}

Pt clamped(Pt value) { return canvas::pt_max(value, Pt{}); }

layout::WrapSize body_size(const FootnoteEntry& entry, Pt width) {
    if (!entry.body) return {};
    return entry.body->wrap(width, canvas::kPtUnbounded);
}

// The rule's thickness when it is drawn, and the gap under it.
Pt rule_band(const FootnoteEntry& first) {
    Pt band = clamped(first.rule_gap);
    if (first.draw_rule) band = canvas::pt_add(band, clamped(first.rule_thickness));
    return band;
}

// Lines of entries added one at a time: the closed lines' height and the open inline run's.
class StackedHeight {
public:
    void add(const FootnoteEntry& entry, Pt width) {
        const Pt height = clamped(body_size(entry, width).height);
        if (is_block(entry)) {
            closed_ = canvas::pt_add(closed_, canvas::pt_add(inline_run_, height));
            inline_run_ = Pt{};
        } else {
            inline_run_ = canvas::pt_max(inline_run_, height);
        }
    }
    Pt total() const { return canvas::pt_add(closed_, inline_run_); }

private:
    Pt closed_;
    Pt inline_run_;
};

}  // namespace

Pt stacked_footnotes_height(const std::vector<FootnoteEntry>& entries, Pt width) {
    if (entries.empty()) return Pt{};
    StackedHeight lines;
    for (const FootnoteEntry& entry : entries) lines.add(entry, width);
    return canvas::pt_add(rule_band(entries.front()), lines.total());
}

namespace {

// The entry cut so that its first part stands within `room`: that part to place and the rest to
// carry on, or nothing when the body has no such cut.
std::optional<std::pair<FootnoteEntry, FootnoteEntry>> cut_entry(FootnoteEntry& entry, Pt width,
                                                                 Pt room) {
    if (!entry.body || !(room > Pt{})) return std::nullopt;
    layout::SplitResult split = entry.body->split(width, room);
    if (!split || !split->first || !split->rest) return std::nullopt;
    const Pt first_height = split->first->wrap(width, canvas::kPtUnbounded).height;
    if (!(first_height > Pt{}) || first_height > room) return std::nullopt;
    FootnoteEntry first = entry.clone();
    FootnoteEntry rest = std::move(entry);
    first.body = std::move(split->first);
    rest.body = std::move(split->rest);
    first.fragment_key = rest.fragment_key = layout::split_fragment_key(rest.fragment_key);
    return std::make_pair(std::move(first), std::move(rest));
}

}  // namespace

FootnoteSelection select_frame_footnotes(std::vector<FootnoteEntry> entries, Pt width, Pt frame_room,
                                         FirstFootnote first) {
    FootnoteSelection selection;
    if (entries.empty()) return selection;
    const std::optional<Pt> area_max_height = entries.front().area_max_height;
    const Pt limit = area_max_height ? canvas::pt_min(*area_max_height, frame_room) : frame_room;
    const Pt band = rule_band(entries.front());
    StackedHeight lines;
    std::size_t index = 0;
    for (; index < entries.size(); ++index) {
        StackedHeight with_entry = lines;
        with_entry.add(entries[index], width);
        const bool fits = canvas::pt_add(band, with_entry.total()) <= limit;
        if (entries[index].placed_with_call() || fits) {
            lines = with_entry;
            selection.placed.push_back(std::move(entries[index]));
            continue;
        }
        if (index > 0) break;
        // A first note taller than the room is cut at the room, its rest carried on.
        if (auto cut = cut_entry(entries[index], width, canvas::pt_sub(limit, band))) {
            selection.placed.push_back(std::move(cut->first));
            entries[index] = std::move(cut->second);
            break;
        }
        if (first == FirstFootnote::WithinRoom || area_max_height) break;
        selection.placed.push_back(std::move(entries[index]));
        ++index;
        break;
    }
    for (; index < entries.size(); ++index) {
        entries[index].area_max_height.reset();
        selection.deferred.push_back(std::move(entries[index]));
    }
    return selection;
}

void draw_footnote_entries(const std::vector<FootnoteEntry>& entries, Canvas& canvas, Pt x,
                           Pt top, Pt width) {
    if (entries.empty()) return;
    const FootnoteEntry& first = entries.front();
    Pt line_y = top;
    if (first.draw_rule && first.rule_thickness > Pt{}) {
        canvas::canvas_set_fill_color(canvas, first.rule_color);
        canvas::canvas_fill_rect(canvas, x, top, width, first.rule_thickness);
    }
    line_y = canvas::pt_add(line_y, rule_band(first));
    Pt inline_x = x;
    Pt inline_height;
    // Each body, whatever it is made of, reads as one Note element.
    const auto draw_note = [&canvas](const FootnoteEntry& entry, Pt note_x, Pt note_y, Pt note_w, Pt note_h) {
        canvas::canvas_begin_group_tag(canvas, "Note", {});
        canvas::canvas_set_fragment_key(canvas, entry.fragment_key);
        entry.body->draw(canvas, note_x, note_y, note_w, note_h);
        canvas::canvas_end_tag(canvas);
    };
    for (const FootnoteEntry& entry : entries) {
        if (!entry.body) continue;
        const layout::WrapSize size = body_size(entry, width);
        const Pt height = clamped(size.height);
        if (is_block(entry)) {
            line_y = canvas::pt_add(line_y, inline_height);
            inline_height = Pt{};
            inline_x = x;
            draw_note(entry, x, line_y, width, height);
            line_y = canvas::pt_add(line_y, height);
            continue;
        }
        const Pt entry_width =
            clamped(canvas::pt_min(entry.body->natural_width().value_or(size.width), width));
        draw_note(entry, inline_x, line_y, entry_width, height);
        inline_x = canvas::pt_add(inline_x, entry_width);
        inline_height = canvas::pt_max(inline_height, height);
    }
}

}  // namespace qm::paginate
