#include "paginate/frame_flow.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "paginate/footnote_area.h"

namespace qm::paginate {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;
using layout::BreakInsideValue;

// How many times a cut is made shorter to leave room for the footnotes of its first part.
constexpr int kFootnoteSplitAttempts = 4;
// How many halvings a cut beside its notes tries: from a page's height down to under a point.
constexpr int kShorterCutAttempts = 24;

// The footnotes that go with a flowable in this frame, and the height their area takes.
struct FrameNotes {
    FootnoteSelection selection;
    Pt height;
};

// The notes of `flowable` that go in `room`, and the height their area takes.
FrameNotes notes_within(const Flowable& flowable, Pt width, Pt room, FirstFootnote first) {
    FrameNotes notes{select_frame_footnotes(flowable.footnotes(), width, room, first), Pt{}};
    const std::vector<FootnoteEntry>& placed = notes.selection.placed;
    if (placed.empty()) return notes;
    notes.height = stacked_footnotes_height(placed, width);
    if (placed.front().area_max_height) {
        notes.height = pt_min(notes.height, pt_max(*placed.front().area_max_height, Pt{}));
    }
    return notes;
}

// Notes that would take more than the frame holds wait for the next one.
FrameNotes frame_notes(const Flowable& flowable, const FrameCursor& cursor) {
    const Pt frame_room = pt_max(pt_sub(cursor.height, cursor.footnote_height), Pt{});
    return notes_within(flowable, cursor.width, frame_room, FirstFootnote::Always);
}

// A cut whose first part goes in the frame with the notes placed under it.
struct CutWithNotes {
    layout::SplitResult split;
    layout::WrapSize first;
    FrameNotes notes;
};

// On an empty frame, a flowable with notes whose first parts leave them too little room is
// still cut: of cuts at ever smaller heights (halved each time),
// the first with room under it for all its notes, else the shortest, placed with the notes
// that fit under it while the others wait for the next page. A box that holds its notes'
// calls may find no cut at a height and one at a smaller, where a line comes apart. Every
// page then moves the flow on, however many notes it calls.
std::optional<CutWithNotes> cut_beside_notes(const Flowable& flowable, const FrameCursor& cursor,
                                             Pt remaining) {
    std::optional<CutWithNotes> shortest;
    if (!flowable.first_footnote()) return shortest;
    Pt split_h = remaining;
    for (int attempt = 0; attempt < kShorterCutAttempts && split_h > Pt{};
         ++attempt, split_h = canvas::pt_half_milli(split_h)) {
        layout::SplitResult split = flowable.split(cursor.width, split_h);
        if (!split || !split->first || !split->rest) continue;
        const layout::WrapSize first = split->first->wrap(cursor.width, split_h);
        if (!(first.height > Pt{}) || first.height > split_h) continue;
        FrameNotes notes = notes_within(*split->first, cursor.width, pt_sub(remaining, first.height),
                                        FirstFootnote::WithinRoom);
        const bool all_placed = notes.selection.deferred.empty();
        shortest = CutWithNotes{std::move(split), first, std::move(notes)};
        if (all_placed) break;
        split_h = first.height;
    }
    return shortest;
}

void mark_bbox(PageDrawing& page, const Rect& placed) {
    page.meta(canvas::kMetaBbox, canvas::rect_marker_text(placed));
}

void defer_all(FrameCursor& cursor, std::vector<FootnoteEntry>& entries) {
    for (FootnoteEntry& entry : entries) cursor.deferred_footnotes.push_back(std::move(entry));
    entries.clear();
}

// Draws what is placed at the cursor with the footnotes that go with it, and moves the cursor
// below it.
void draw_with_notes(FlowableBox flowable, layout::WrapSize size, Pt avail_h, FrameNotes& notes,
                     FrameCursor& cursor, PageDrawing& page, PlacementRecord& record) {
    const Pt top = pt_add(cursor.y, cursor.cursor_y);
    draw_in_page_area(std::move(flowable), cursor, page, top, cursor.width, avail_h);
    record.placed = Rect{cursor.x, top, size.width, size.height};
    mark_bbox(page, *record.placed);
    cursor.cursor_y = pt_add(cursor.cursor_y, size.height);
    add_footnote_area(std::move(notes.selection.placed), cursor, notes.height);
    defer_all(cursor, notes.selection.deferred);
}

// The first part ends with a forced break, or the rest starts with one.
bool cut_at_forced_break(const layout::SplitPair& split) {
    return layout::forces_page_break(split.first->break_hints().break_after) ||
           layout::forces_page_break(split.rest->break_hints().break_before);
}

// In an empty frame, a split whose rest is as tall as the whole (a repeated table header alone)
// would start the next frame the same: the cut for the top of a frame is taken where there is one.
bool stands_still(const layout::Flowable& rest, const layout::Flowable& whole, Pt avail_w, Pt avail_h,
                  Pt whole_height) {
    if (!layout::rest_as_tall_as_whole(rest, whole, avail_w, avail_h, whole_height)) return false;
    const layout::SplitResult forced = whole.split_overflowing_first(avail_w, avail_h);
    return forced && forced->first && forced->rest;
}

}  // namespace

FrameCursor FrameCursor::for_frame(const Rect& frame) {
    FrameCursor cursor;
    cursor.x = frame.x;
    cursor.y = frame.y;
    cursor.width = frame.width;
    cursor.height = frame.height;
    return cursor;
}

std::string_view placement_result_name(PlacementResult result) {
    switch (result) {
        case PlacementResult::Placed: return "placed";
        case PlacementResult::Split: return "split";
        case PlacementResult::Overflow: return "overflow";
    }
    return "overflow";
}

PlacementOutcome place_in_frame(FrameCursor& cursor, FlowableBox flowable, Canvas& canvas) {
    PageDrawing page;
    PlacementOutcome outcome = place_in_frame(cursor, std::move(flowable), page);
    page.replay(canvas);
    return outcome;
}

PlacementOutcome place_in_frame(FrameCursor& cursor, FlowableBox flowable, PageDrawing& page) {
    const Pt remaining = pt_sub(pt_sub(cursor.height, cursor.cursor_y), cursor.footnote_height);
    const Pt avail_h = pt_max(remaining, Pt{});
    PlacementOutcome outcome;
    PlacementRecord& record = outcome.record;
    record.avail_w = cursor.width;
    record.avail_h = avail_h;
    record.frame_x = cursor.x;
    record.frame_y = cursor.y;
    record.frame_w = cursor.width;
    record.frame_h = cursor.height;
    record.cursor_y_before = cursor.cursor_y;

    auto overflow = [&](std::string_view reason) {
        record.reason = reason;
        record.result = PlacementResult::Overflow;
        outcome.result = PlacementResult::Overflow;
        outcome.flowable = std::move(flowable);
        return std::move(outcome);
    };

    if (remaining <= Pt{}) return overflow(kReasonNoRemainingHeight);

    const layout::BreakHints hints = flowable->break_hints();
    const layout::WrapSize size = flowable->wrap(cursor.width, avail_h);
    record.wrapped_w = size.width;
    record.wrapped_h = size.height;
    // Its bottom margin, where the frame ends under it, is truncated by the break there.
    const Pt needed_h = layout::height_at_break(*flowable, cursor.width, size.height);
    // The notes of a flowable taller than the room are not placed with it whole, so they are
    // gathered only when it may fit: a long flowable would otherwise clone all its notes on
    // every page.
    FrameNotes notes = needed_h <= remaining ? frame_notes(*flowable, cursor) : FrameNotes{};
    const Pt content_h = pt_max(pt_sub(remaining, notes.height), Pt{});

    // Notes carried into the frame take its room as content does.
    const bool empty = cursor.cursor_y <= Pt{} && cursor.footnote_height <= Pt{};
    const bool fits_frame = needed_h <= cursor.height;
    const bool short_of_room = needed_h > content_h;
    if (short_of_room && !empty && fits_frame) {
        if (flowable->is_replaced()) return overflow(kReasonMonolithicReplacedMove);
        if (hints.break_inside == BreakInsideValue::Avoid ||
            hints.break_inside == BreakInsideValue::AvoidPage) {
            return overflow(kReasonAvoidPageMove);
        }
    }

    const Pt top = pt_add(cursor.y, cursor.cursor_y);
    auto place_whole = [&]() {
        draw_with_notes(std::move(flowable), size, content_h, notes, cursor, page, record);
        record.reason = kReasonFitsInRemainingHeight;
        record.result = PlacementResult::Placed;
        outcome.result = PlacementResult::Placed;
        return std::move(outcome);
    };
    // Floats hanging out of a flowable that fits would be clipped at the frame's end: it is
    // cut there when it can be, so that they go on; otherwise it is placed as it fits. A cut
    // makes progress when its rest, floats included, stands shorter than the whole, or keeps
    // less of its floats.
    const Pt floats_end = layout::hanging_floats_end(*flowable, cursor.width, avail_h);
    const bool floats_hang_below = !short_of_room && floats_end > content_h;
    outcome.whole_height = pt_max(size.height, floats_end);
    // So is content overflowing a box of its own height: what reaches below goes on at the top of
    // the next frame, beside what follows there.
    const std::optional<Pt> overflow_end =
        short_of_room || floats_hang_below ? std::nullopt : flowable->overflow_end(cursor.width, avail_h);
    const bool overflows_below = overflow_end && *overflow_end > content_h;
    if (overflows_below) outcome.whole_height = *overflow_end;
    const bool hangs_below = floats_hang_below || overflows_below;
    if (!short_of_room && !hangs_below) return place_whole();
    outcome.whole_floats_height = layout::placed_floats_height(*flowable, cursor.width, avail_h);

    // A first part whose own footnotes leave it too little room is cut again, shorter by
    // those footnotes, until it fits beside them or no shorter cut helps; a flowable that fits
    // the remaining height only without its footnotes is cut above them.
    Pt split_h = avail_h;
    for (int attempt = 0; attempt < kFootnoteSplitAttempts; ++attempt) {
        layout::SplitResult split = flowable->split(cursor.width, split_h);
        if (!split || !split->first || !split->rest) {
            if (attempt > 0 || !(content_h < split_h) || !(content_h > Pt{})) break;
            split_h = content_h;
            continue;
        }
        FrameNotes first_notes = frame_notes(*split->first, cursor);
        const Pt first_avail = pt_sub(remaining, first_notes.height);
        layout::WrapSize first = split->first->wrap(cursor.width, pt_max(first_avail, Pt{}));
        // The first part of a cut below hanging floats takes the frame down to their end.
        if (floats_hang_below) {
            first.height = pt_max(first.height, layout::hanging_floats_end(*split->first, cursor.width, pt_max(first_avail, Pt{})));
        }
        // A remainder that is only overflow takes no room: its first part may take none either,
        // and the remainder goes on with less of it however tall it stands.
        if ((first.height > Pt{} || overflows_below) &&
            layout::height_at_break(*split->first, cursor.width, first.height) <= first_avail &&
            !(empty && !overflows_below && stands_still(*split->rest, *flowable, cursor.width, avail_h, size.height))) {
            outcome.forced_break = cut_at_forced_break(*split);
            draw_with_notes(std::move(split->first), first, pt_max(first_avail, Pt{}), first_notes, cursor, page,
                            record);
            record.reason = kReasonSplitToFit;
            record.result = PlacementResult::Split;
            outcome.result = PlacementResult::Split;
            outcome.flowable = std::move(split->rest);
            return outcome;
        }
        if (!(first_avail > Pt{}) || first_avail >= split_h) break;
        split_h = first_avail;
    }

    if (floats_hang_below || (overflows_below && !empty)) return place_whole();
    if (!empty) return overflow(kReasonUnsplittableOverflow);

    if (std::optional<CutWithNotes> cut = cut_beside_notes(*flowable, cursor, remaining)) {
        const Pt first_avail = pt_max(pt_sub(remaining, cut->notes.height), Pt{});
        outcome.forced_break = cut_at_forced_break(*cut->split);
        draw_with_notes(std::move(cut->split->first), cut->first, first_avail, cut->notes, cursor, page, record);
        record.reason = kReasonSplitToFit;
        record.result = PlacementResult::Split;
        outcome.result = PlacementResult::Split;
        outcome.flowable = std::move(cut->split->rest);
        return outcome;
    }

    // Forced into the empty frame. A cut after a first part taller than the frame clips only
    // that part, and the rest goes on to the next frame; without such a cut the whole flowable
    // takes the rest of the frame. Either way the footnotes of what is drawn wait for the next
    // page rather than being lost.
    layout::SplitResult forced = flowable->split_overflowing_first(cursor.width, avail_h);
    const bool cut = forced && forced->first && forced->rest &&
                     (forced->first->wrap(cursor.width, avail_h).height > Pt{} || overflows_below);
    // Overflow that no cut takes on stays where it is, as it would beside a page's other content.
    if (overflows_below && !cut) return place_whole();
    if (cut) record.wrapped_h = forced->first->wrap(cursor.width, avail_h).height;
    notes = frame_notes(cut ? *forced->first : *flowable, cursor);
    draw_in_page_area(cut ? std::move(forced->first) : std::move(flowable), cursor, page, top, cursor.width,
                      avail_h);
    record.placed = Rect{cursor.x, top, cursor.width, avail_h};
    mark_bbox(page, *record.placed);
    cursor.cursor_y = cursor.height;
    defer_all(cursor, notes.selection.placed);
    defer_all(cursor, notes.selection.deferred);
    record.reason = kReasonForcedFullFrame;
    record.result = cut ? PlacementResult::Split : PlacementResult::Placed;
    outcome.result = record.result;
    if (cut) outcome.flowable = std::move(forced->rest);
    return outcome;
}

void draw_in_page_area(FlowableBox flowable, const FrameCursor& cursor, PageDrawing& page, Pt y, Pt avail_w,
                       Pt avail_h) {
    const Rect frame = cursor.frame();
    page.meta(kMetaHtmlPageArea, canvas::rect_marker_text(frame));
    page.add([drawn = std::shared_ptr<const Flowable>(std::move(flowable)), frame, y, avail_w,
              avail_h](Canvas& canvas) {
        const canvas::PageAreaGuard page_area(canvas, frame);
        drawn->draw(canvas, frame.x, y, avail_w, avail_h);
    });
}

void add_footnote_area(std::vector<FootnoteEntry> entries, FrameCursor& cursor, Pt area_height) {
    if (entries.empty() || area_height <= Pt{}) return;
    cursor.footnote_height = pt_add(cursor.footnote_height, area_height);
    cursor.footnote_groups.push_back(FootnoteGroup{std::move(entries), area_height});
}

void draw_frame_footnotes(FrameCursor& cursor, Canvas& canvas) {
    PageDrawing page;
    draw_frame_footnotes(cursor, page);
    page.replay(canvas);
}

void draw_frame_footnotes(FrameCursor& cursor, PageDrawing& page) {
    if (cursor.footnote_groups.empty()) return;
    auto groups = std::make_shared<const std::vector<FootnoteGroup>>(std::move(cursor.footnote_groups));
    cursor.footnote_groups.clear();
    page.add([groups, x = cursor.x, width = cursor.width,
              top = pt_sub(pt_add(cursor.y, cursor.height), cursor.footnote_height)](Canvas& canvas) {
        Pt group_top = top;
        for (const FootnoteGroup& group : *groups) {
            canvas::canvas_save_state(canvas);
            canvas::canvas_clip_rect(canvas, x, group_top, width, group.height);
            draw_footnote_entries(group.entries, canvas, x, group_top, width);
            canvas::canvas_restore_state(canvas);
            group_top = pt_add(group_top, group.height);
        }
    });
}

}  // namespace qm::paginate
