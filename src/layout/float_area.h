#pragma once
// The floats of one block formatting context as its flow places them: where the next float goes
// (CSS 2.1 §9.5.1) and how much room the floats leave for a line box at some height (§9.5).
// Positions are in the container's content box: x from its left edge, y from its top.

#include <optional>
#include <vector>

#include "canvas/pt.h"
#include "layout/flowable_records.h"

namespace qm::layout {

using canvas::Pt;

// The room between the floats at some height: [left, right), down to `end`, where a float
// beside it ends or another one starts.
struct FloatBand {
    Pt left;
    Pt right;
    Pt end;
    friend bool operator==(const FloatBand&, const FloatBand&) = default;
};

class FloatArea {
public:
    explicit FloatArea(Pt width) : width_(width) {}

    bool empty() const { return boxes_.empty(); }

    // Places a float of the given margin-box size whose top may not lie above `top`: no higher
    // than an earlier float, against the edge of its side or the earlier floats on that side,
    // moved down below floats until it fits beside them, or to where none is beside it.
    FloatBox place(FloatPlacementSide side, WrapSize size, Pt top);
    // Where `place` would put that float, without placing it.
    FloatBox fit(FloatPlacementSide side, WrapSize size, Pt top) const;

    // The room at height y; none when no float narrows it.
    std::optional<FloatBand> band_at(Pt y) const;
    // The flow never comes back above y: the floats that end above it stand beside nothing new.
    void pass(Pt y);

    // A float placed already, by the formatting context around the flow: it narrows the room
    // like the flow's own floats, and later ones are placed beside it.
    void add_placed(const FloatBox& box) { boxes_.push_back(box); }
    // The floats that may still stand beside something, moved by (-dx, -dy).
    std::vector<FloatBox> boxes_from(Pt dx, Pt dy) const;
    // The same floats where they stand, in the order they were placed.
    const std::vector<FloatBox>& boxes() const { return boxes_; }
    // The top of the last float placed: no later one goes above it.
    Pt lowest_top() const { return lowest_top_; }
    // The last float was placed elsewhere at `top`, and added with add_placed: no later one goes
    // above it.
    void hold_below(Pt top) { lowest_top_ = top; }

private:
    Pt width_;
    // The floats that may still stand beside something: one that ends above the flow's cursor
    // is dropped.
    std::vector<FloatBox> boxes_;
    Pt lowest_top_;
};

}  // namespace qm::layout
