#pragma once
// Child flowables for the container tests: a fixed block that answers what a test sets, and a
// block of lines that splits between lines under orphans and widows. Both draw one Meta command
// per piece of content, so that a test can see what was drawn where.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/debug_text.h"
#include "canvas/pt.h"
#include "layout/container_flowable.h"
#include "layout/flowable.h"
#include "test_points.h"

namespace qm::layout::test {

// Points off the milli-point grid, as arithmetic outside the layout may leave them.
inline Pt raw_pt(double points) { return Pt::from_raw(static_cast<std::int64_t>(points * 4294967296.0)); }
inline CssLength abs_len(double points) { return CssLength::absolute(pt(points)); }
inline CssLength pct(float fraction) { return CssLength::percent(fraction); }
inline const Pt kUnbounded = canvas::kPtUnbounded;
inline std::array<CssLength, 4> edges(double top, double right, double bottom, double left) {
    return {abs_len(top), abs_len(right), abs_len(bottom), abs_len(left)};
}

// A block of fixed height whose answers a test sets.
class BlockKind final : public Flowable {
public:
    struct Settings {
        Pt height;
        Pt width;
        std::optional<VerticalMargins> margins;
        std::optional<Pt> min_content;
        std::optional<Pt> max_content;
        std::optional<Pt> natural;
        std::optional<Pt> first_baseline;
        std::optional<Pt> last_baseline;
        std::optional<Pt> trailing_spacing;
        std::optional<Pt> single_line;
        std::optional<Pt> unbreakable;
        bool out_of_flow = false;
        bool fixed_position = false;
        bool bottom_anchored = false;
        bool positioned = false;
        bool atomic = false;
        bool replaced = false;
        bool marker = false;
        bool caption = false;
        bool text_decoration = false;
        bool keeps_trailing_break = false;
        bool fills_given_height = false;
        std::int32_t z = 0;
        FloatPlacementSide float_side = FloatPlacementSide::None;
        ClearSide clear = ClearSide::None;
        BreakHints hints;
        // Footnote bodies (blocks of these heights) and their policy.
        std::vector<Pt> footnote_heights;
        FootnotePolicy footnote_policy = FootnotePolicy::Auto;
    };

    BlockKind(std::string label, Settings settings) : label_(std::move(label)), settings_(std::move(settings)) {}

    const std::string& label() const { return label_; }
    const Settings& settings() const { return settings_; }
    // How many times wrap, break_hints, footnotes and float_placement were asked, over all copies.
    std::shared_ptr<int> wraps = std::make_shared<int>(0);
    std::shared_ptr<int> hint_calls = std::make_shared<int>(0);
    std::shared_ptr<int> footnote_calls = std::make_shared<int>(0);
    std::shared_ptr<int> placement_calls = std::make_shared<int>(0);

    FlowableBox clone_box() const override {
        auto copy = std::make_unique<BlockKind>(label_, settings_);
        copy->wraps = wraps;
        copy->hint_calls = hint_calls;
        copy->footnote_calls = footnote_calls;
        copy->placement_calls = placement_calls;
        return copy;
    }
    std::string_view type_name() const override { return "test::BlockKind"; }
    WrapSize wrap(Pt, Pt) const override {
        ++*wraps;
        return WrapSize{settings_.width, settings_.height};
    }
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override {
        canvas::canvas_meta(canvas, label_, canvas::debug_text(Rect{x, y, w, h}));
    }
    std::optional<VerticalMargins> vertical_margins(Pt) const override { return settings_.margins; }
    std::optional<Pt> min_content_width(Pt) const override { return settings_.min_content; }
    std::optional<Pt> max_content_width(Pt) const override { return settings_.max_content; }
    std::optional<Pt> natural_width() const override { return settings_.natural; }
    std::optional<Pt> first_baseline(Pt) const override { return settings_.first_baseline; }
    std::optional<Pt> last_baseline(Pt) const override { return settings_.last_baseline; }
    std::optional<Pt> trailing_letter_spacing() const override { return settings_.trailing_spacing; }
    std::optional<Pt> single_line_height(Pt) const override { return settings_.single_line; }
    std::optional<Pt> widest_unbreakable_width(Pt) const override { return settings_.unbreakable; }
    bool is_out_of_flow() const override { return settings_.out_of_flow || settings_.float_side != FloatPlacementSide::None; }
    bool is_fixed_position() const override { return settings_.fixed_position; }
    bool is_bottom_anchored() const override { return settings_.bottom_anchored; }
    PositionedExtraction extract_positioned() const override {
        if (!settings_.bottom_anchored) return Flowable::extract_positioned();
        PositionedExtraction extraction;
        extraction.extracted.push_back(clone_box());
        return extraction;
    }
    bool is_positioned() const override { return settings_.positioned; }
    bool is_atomic() const override { return settings_.atomic; }
    bool contains_replaced() const override { return settings_.replaced; }
    bool is_running_element_marker() const override { return settings_.marker; }
    bool is_caption() const override { return settings_.caption; }
    bool has_text_decoration() const override { return settings_.text_decoration; }
    bool keeps_trailing_break() const override { return settings_.keeps_trailing_break; }
    bool fills_given_height() const override { return settings_.fills_given_height; }
    std::int32_t z_index() const override { return settings_.z; }
    FloatPlacement float_placement(Pt, Pt) const override {
        if (settings_.float_side != FloatPlacementSide::None) ++*placement_calls;
        return FloatPlacement{settings_.float_side, WrapSize{settings_.width, settings_.height}};
    }
    ClearSide clear_side() const override { return settings_.clear; }
    BreakHints break_hints() const override {
        ++*hint_calls;
        return settings_.hints;
    }
    std::vector<FootnoteEntry> footnotes() const override {
        ++*footnote_calls;
        std::vector<FootnoteEntry> entries;
        for (Pt height : settings_.footnote_heights) {
            FootnoteEntry entry;
            Settings body;
            body.height = height;
            entry.body = std::make_unique<BlockKind>(label_ + " note", body);
            entry.footnote_policy = settings_.footnote_policy;
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    FlowableBox variant_copy_a() const override { return relabeled(" a"); }
    FlowableBox variant_copy_d(Pt shift) const override { return relabeled(" d" + canvas::debug_text(shift)); }
    FlowableBox variant_copy_f() const override { return relabeled(" f"); }

private:
    FlowableBox relabeled(const std::string& suffix) const {
        return std::make_unique<BlockKind>(label_ + suffix, settings_);
    }

    std::string label_;
    Settings settings_;
};

// Lines [first, first + count) of height line_height each. It splits between lines, keeping at
// least `orphans` lines before the cut and `widows` after it, and refuses when it fits.
class LinesKind final : public Flowable {
public:
    LinesKind(std::string name, std::int64_t first, std::int64_t count, Pt line_height, BreakHints hints = {})
        : name_(std::move(name)), first_(first), count_(count), line_height_(line_height), hints_(hints) {}

    FlowableBox clone_box() const override { return std::make_unique<LinesKind>(*this); }
    std::string_view type_name() const override { return "test::LinesKind"; }
    WrapSize wrap(Pt avail_w, Pt) const override { return WrapSize{avail_w, height()}; }
    SplitResult split(Pt, Pt avail_h) const override {
        if (height() <= avail_h) return std::nullopt;
        const std::int64_t milli = canvas::pt_to_milli(line_height_);
        std::int64_t fit = milli > 0 ? canvas::pt_to_milli(avail_h) / milli : 0;
        fit = std::min<std::int64_t>(fit, count_ - static_cast<std::int64_t>(hints_.widows));
        if (fit < static_cast<std::int64_t>(hints_.orphans) || fit <= 0) return std::nullopt;
        return SplitPair{std::make_unique<LinesKind>(name_, first_, fit, line_height_, hints_),
                         std::make_unique<LinesKind>(name_, first_ + fit, count_ - fit, line_height_, hints_)};
    }
    // One Meta per line: "<name>:<line>" with the line's top.
    void draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const override {
        for (std::int64_t i = 0; i < count_; ++i) {
            const Pt top = pt_add(y, canvas::pt_mul_int(line_height_, i));
            canvas::canvas_meta(canvas, name_ + ":" + std::to_string(first_ + i),
                                canvas::debug_text(canvas::Point{x, top}));
        }
    }
    BreakHints break_hints() const override { return hints_; }
    std::optional<Pt> first_baseline(Pt) const override { return line_height_; }

private:
    Pt height() const { return canvas::pt_mul_int(line_height_, count_); }

    std::string name_;
    std::int64_t first_;
    std::int64_t count_;
    Pt line_height_;
    BreakHints hints_;
};

inline FlowableBox block(std::string label, BlockKind::Settings settings) {
    return std::make_unique<BlockKind>(std::move(label), std::move(settings));
}

inline FlowableBox block(std::string label, double height) {
    BlockKind::Settings settings;
    settings.height = pt(height);
    return block(std::move(label), settings);
}

inline std::vector<FlowableBox> boxes() { return {}; }

template <typename... Rest>
std::vector<FlowableBox> boxes(FlowableBox first, Rest... rest) {
    std::vector<FlowableBox> list;
    list.push_back(std::move(first));
    (list.push_back(std::move(rest)), ...);
    return list;
}

// A container with 12 pt text and the given children.
inline ContainerFlowable container(std::vector<FlowableBox> children) {
    return ContainerFlowable(std::move(children), pt(12), pt(12));
}

// The Meta commands the test kinds drew, as (key, value) pairs in order; page markers left out.
inline std::vector<std::pair<std::string, std::string>> metas(const std::vector<canvas::CanvasCommand>& commands) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const canvas::CanvasCommand& command : commands) {
        const auto* meta = command.get_if<canvas::Meta>();
        if (meta != nullptr && !meta->key.starts_with("__qm_")) out.emplace_back(meta->key, meta->value);
    }
    return out;
}

}  // namespace qm::layout::test
