#pragma once
// Small flowables for the pagination tests, the pagination fuzz target and its benchmark: a
// block of a given height that cuts at multiples of a line height, with optional footnotes,
// break values and positioning.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/pt.h"
#include "layout/flowable.h"

namespace qm::paginate::test {

using canvas::Pt;
using layout::FlowableBox;

inline Pt pts(std::int64_t points) { return canvas::pt_from_milli(points * 1000); }
inline Pt mpt(std::int64_t milli) { return canvas::pt_from_milli(milli); }

inline constexpr std::string_view kBlockMeta = "test.block";
// "label@y", y in milli-points: where a block with a top margin is drawn.
inline constexpr std::string_view kBlockTopMeta = "test.block.top";

struct BlockSpec {
    std::string label;
    Pt height;
    // Cuts at multiples of this; 0 cannot be cut.
    Pt line;
    // A top margin, part of the height, that vertical_margins answers.
    Pt top_margin;
    layout::BreakHints hints;
    bool replaced = false;
    bool fixed = false;
    bool out_of_flow = false;
    std::int32_t z_index = 0;
    bool keeps_trailing_break = false;
    layout::MetadataPairs metadata;
    // One footnote per entry: the body's height and the area limit the entry carries.
    struct Note {
        Pt height;
        std::optional<Pt> area_max_height;
        layout::FootnoteDisplay display = layout::FootnoteDisplay::Block;
        layout::FootnotePolicy policy = layout::FootnotePolicy::Auto;
    };
    std::vector<Note> notes;
};

// Draws one Meta "test.block" = label; the footnotes go with the first line.
class Block final : public layout::Flowable {
public:
    explicit Block(BlockSpec spec) : spec_(std::move(spec)) {}

    const BlockSpec& spec() const { return spec_; }

    FlowableBox clone_box() const override { return std::make_unique<Block>(spec_); }
    layout::WrapSize wrap(Pt avail_w, Pt) const override {
        return layout::WrapSize{avail_w, spec_.height};
    }
    layout::SplitResult split(Pt, Pt avail_h) const override {
        if (spec_.line <= Pt{}) return std::nullopt;
        const std::int64_t line = canvas::pt_to_milli(spec_.line);
        const std::int64_t lines = canvas::pt_to_milli(avail_h) / line;
        const Pt first_height = mpt(lines * line);
        if (lines <= 0 || first_height >= spec_.height) return std::nullopt;
        BlockSpec first = spec_;
        first.label += "/a";
        first.height = first_height;
        first.hints.break_after = layout::BreakValue::Auto;
        BlockSpec rest = spec_;
        rest.label += "/b";
        rest.height = canvas::pt_sub(spec_.height, first_height);
        rest.notes.clear();
        rest.hints.break_before = layout::BreakValue::Auto;
        return layout::SplitPair{std::make_unique<Block>(std::move(first)),
                                 std::make_unique<Block>(std::move(rest))};
    }
    void draw(canvas::Canvas& canvas, Pt, Pt y, Pt, Pt) const override {
        canvas::canvas_meta(canvas, kBlockMeta, spec_.label);
        if (spec_.top_margin > Pt{}) {
            canvas::canvas_meta(canvas, kBlockTopMeta, spec_.label + "@" + std::to_string(canvas::pt_to_milli(y)));
        }
    }
    std::optional<layout::VerticalMargins> vertical_margins(Pt) const override {
        if (!(spec_.top_margin > Pt{})) return std::nullopt;
        return layout::VerticalMargins{spec_.top_margin, Pt{}, false};
    }
    std::vector<layout::FootnoteEntry> footnotes() const override {
        std::vector<layout::FootnoteEntry> entries;
        for (std::size_t index = 0; index < spec_.notes.size(); ++index) {
            const BlockSpec::Note& note = spec_.notes[index];
            layout::FootnoteEntry entry;
            entry.area_max_height = note.area_max_height;
            entry.footnote_display = note.display;
            entry.footnote_policy = note.policy;
            BlockSpec body;
            body.label = spec_.label + "#" + std::to_string(index);
            body.height = note.height;
            entry.body = std::make_unique<Block>(std::move(body));
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    bool is_replaced() const override { return spec_.replaced; }
    bool is_fixed_position() const override { return spec_.fixed; }
    bool is_out_of_flow() const override { return spec_.out_of_flow; }
    std::int32_t z_index() const override { return spec_.z_index; }
    layout::BreakHints break_hints() const override { return spec_.hints; }
    bool keeps_trailing_break() const override { return spec_.keeps_trailing_break; }
    layout::MetadataPairs metadata() const override { return spec_.metadata; }
    std::string_view type_name() const override { return "test::Block"; }

private:
    BlockSpec spec_;
};

inline FlowableBox block(std::string label, std::int64_t height_pt, std::int64_t line_pt = 0) {
    BlockSpec spec;
    spec.label = std::move(label);
    spec.height = pts(height_pt);
    spec.line = pts(line_pt);
    return std::make_unique<Block>(std::move(spec));
}

inline FlowableBox block(BlockSpec spec) { return std::make_unique<Block>(std::move(spec)); }

}  // namespace qm::paginate::test
