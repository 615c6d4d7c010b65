#pragma once
// A configurable item kind and container builders for the flex and grid tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../canvas/canvas_test_util.h"
#include "canvas/canvas.h"
#include "layout/flex/flex_flowable.h"

namespace qm::layout::test {

using canvas::mpt;
using canvas::pts;

// Counts of the questions an item was asked, shared by its copies.
struct BoxCalls {
    int wraps = 0;
    int span_widths = 0;
    int break_hints = 0;
    int footnotes = 0;
};

// A box of a given size. It wraps to `width` (or the whole available width when `fill`) by
// `height`, draws one Meta command naming the operation and the box, and answers the other
// questions as configured.
class TestBox final : public Flowable {
public:
    struct Settings {
        std::string label = "box";
        Pt width{};
        Pt height{};
        bool fill = false;
        std::optional<Pt> natural{};
        std::optional<Pt> min_content{};
        std::optional<Pt> max_content{};
        std::optional<Pt> span_max_content{};
        std::optional<MarginSet> margins{};
        std::optional<Pt> min_width{};
        std::optional<Pt> max_width{};
        std::optional<Pt> min_height{};
        std::optional<Pt> max_height{};
        std::optional<Pt> first_baseline{};
        std::optional<Pt> last_baseline{};
        BreakHints hints{};
        bool out_of_flow = false;
        bool positioned = false;
        bool auto_height = false;
        bool spacer = false;
        std::uint32_t column_span = 1;
        std::uint32_t row_span = 1;
        std::optional<WrapSize> positioned_size{};
        // split cuts when given at least this height: the first part that tall.
        std::optional<Pt> splits_from{};
        FragmentState fragment_state = FragmentState::NoCut;
        // A top edge this tall: split_overflowing_first cuts inside it on a shorter frame.
        std::optional<Pt> top_edge{};
        // How far below its top its content overflows it.
        std::optional<Pt> overflow_end{};
    };

    explicit TestBox(Settings settings, std::shared_ptr<BoxCalls> calls = std::make_shared<BoxCalls>())
        : settings_(std::move(settings)), calls_(std::move(calls)) {}

    const Settings& settings() const { return settings_; }
    const std::shared_ptr<BoxCalls>& calls() const { return calls_; }

    FlowableBox clone_box() const override { return std::make_unique<TestBox>(settings_, calls_); }
    std::string_view type_name() const override { return "test::TestBox"; }

    WrapSize wrap(Pt avail_w, Pt) const override {
        ++calls_->wraps;
        return WrapSize{settings_.fill ? avail_w : settings_.width, settings_.height};
    }
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt, Pt avail_h) const override { return wrap(fill_w, avail_h); }
    SplitResult split(Pt, Pt avail_h) const override {
        if (!settings_.splits_from || avail_h < *settings_.splits_from) return std::nullopt;
        return SplitPair{part("first", avail_h), part("rest", canvas::pt_sub(settings_.height, avail_h))};
    }
    SplitResult split_overflowing_first(Pt, Pt avail_h) const override {
        if (!settings_.top_edge || avail_h >= *settings_.top_edge) return std::nullopt;
        return SplitPair{part("edge", avail_h), part("rest", canvas::pt_sub(settings_.height, avail_h))};
    }
    FragmentSplit split_grid_row_fragment(Pt, Pt avail_h) const override {
        if (settings_.fragment_state == FragmentState::NoCut) return FragmentSplit{};
        return FragmentSplit{part("first", avail_h), part("rest", settings_.height), settings_.fragment_state};
    }
    SplitResult split_spanning_item(Pt avail_w, Pt avail_h, bool) const override { return split(avail_w, avail_h); }
    FlowableBox with_extent(Pt extent) const override {
        Settings grown = settings_;
        grown.label += " +" + canvas::debug_text(extent);
        return std::make_unique<TestBox>(grown, calls_);
    }

    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override { record(canvas, "draw", x, y, w, h); }
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override {
        record(canvas, "stretched", x, y, w, h);
    }
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt base, Pt h, bool) const override {
        record(canvas, "basis " + canvas::debug_text(base), x, y, w, h);
    }
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override { record(canvas, "fixed", x, y, w, h); }

    bool has_auto_height() const override { return settings_.auto_height; }
    std::optional<MarginSet> margins(Pt) const override { return settings_.margins; }
    std::optional<Pt> natural_width() const override { return settings_.natural; }
    std::optional<Pt> min_content_width(Pt) const override { return settings_.min_content; }
    std::optional<Pt> max_content_width(Pt) const override { return settings_.max_content; }
    std::optional<Pt> outer_min_width(Pt) const override { return settings_.min_width; }
    std::optional<Pt> outer_max_width(Pt) const override { return settings_.max_width; }
    std::optional<Pt> outer_min_height(Pt, Pt) const override { return settings_.min_height; }
    std::optional<Pt> outer_max_height(Pt, Pt) const override { return settings_.max_height; }
    std::optional<Pt> first_baseline(Pt) const override { return settings_.first_baseline; }
    std::optional<Pt> last_baseline(Pt) const override { return settings_.last_baseline; }
    bool is_out_of_flow() const override { return settings_.out_of_flow; }
    std::optional<WrapSize> positioned_size(Pt, Pt) const override { return settings_.positioned_size; }
    bool is_positioned() const override { return settings_.positioned; }
    BreakHints break_hints() const override {
        ++calls_->break_hints;
        return settings_.hints;
    }
    std::vector<FootnoteEntry> footnotes() const override {
        ++calls_->footnotes;
        return {};
    }
    std::uint32_t grid_row_span() const override { return settings_.row_span; }
    std::uint32_t grid_column_span() const override { return settings_.column_span; }
    std::optional<Pt> span_max_content_width(Pt) const override {
        ++calls_->span_widths;
        return settings_.span_max_content;
    }
    bool is_spacer() const override { return settings_.spacer; }
    std::optional<Pt> overflow_end(Pt, Pt) const override { return settings_.overflow_end; }

private:
    FlowableBox part(const std::string& name, Pt height) const {
        Settings piece = settings_;
        piece.label += " " + name;
        piece.height = height;
        piece.splits_from.reset();
        piece.overflow_end.reset();
        return std::make_unique<TestBox>(piece, calls_);
    }
    void record(Canvas& canvas, const std::string& op, Pt x, Pt y, Pt w, Pt h) const {
        canvas::canvas_meta(canvas, settings_.label, op + " " + canvas::debug_text(Rect{x, y, w, h}));
    }

    Settings settings_;
    std::shared_ptr<BoxCalls> calls_;
};

inline FlowableBox test_box(TestBox::Settings settings) { return std::make_unique<TestBox>(std::move(settings)); }

// An input item around a box.
inline FlexItemInput flex_input(TestBox::Settings settings, float grow = 0.0f, float shrink = 0.0f,
                                std::optional<CssLength> basis = std::nullopt) {
    return FlexItemInput{std::move(basis), test_box(std::move(settings)), grow, shrink, kAlignAuto};
}

// The settings of the test containers.
struct ContainerSpec {
    bool vertical = false;
    bool multi_line = false;
    std::uint8_t justify_content = kDistributeStart;
    std::uint8_t align_items = kAlignStart;
    std::uint8_t align_content = kDistributeStart;
    CssLength gap = CssLength::absolute(Pt{});
};

inline std::unique_ptr<FlexFlowable> make_container(std::vector<FlexItemInput> items, const ContainerSpec& spec = {}) {
    return FlexFlowable::make(std::move(items), spec.vertical, spec.justify_content, spec.align_items,
                              spec.align_content, spec.gap, spec.multi_line, pts(12), pts(12));
}

inline const TestBox& box_of(const FlexItem& item) { return dynamic_cast<const TestBox&>(*item.child); }

inline const FlexFlowable& as_flex(const FlowableBox& box) { return dynamic_cast<const FlexFlowable&>(*box); }

// The labels of a container's items, in order.
inline std::vector<std::string> labels(const FlowableBox& box) {
    std::vector<std::string> out;
    for (const FlexItem& item : as_flex(box).items) out.push_back(box_of(item).settings().label);
    return out;
}

// The Meta commands a draw recorded, as "label: op rect".
inline std::vector<std::string> drawn(const canvas::Canvas& canvas) {
    std::vector<std::string> lines;
    for (const canvas::CanvasCommand& command : canvas.commands()) {
        if (const auto* meta = command.get_if<canvas::Meta>()) lines.push_back(std::string(meta->key.view()) + ": " + meta->value);
    }
    return lines;
}

// The positions 0 to n - 1 of a line.
inline std::vector<std::uint32_t> positions(std::size_t n) {
    std::vector<std::uint32_t> all(n);
    for (std::uint32_t i = 0; i < n; ++i) all[i] = i;
    return all;
}

// Lengths from milli-points.
inline std::vector<Pt> milli(const std::vector<std::int64_t>& values) {
    std::vector<Pt> out;
    for (std::int64_t v : values) out.push_back(mpt(v));
    return out;
}

// A fixed track of n points.
inline GridTrackRecord fixed_track(std::int64_t points) { return GridTrackRecord::fixed(pts(points)); }
inline GridTrackRecord auto_track() {
    return GridTrackRecord{TrackBreadth{}, TrackBreadth{}};
}
inline GridTrackRecord fr_track(float fr) {
    return GridTrackRecord{TrackBreadth{}, TrackBreadth{TrackBreadth::Kind::Flex, CssLength{}, fr}};
}

}  // namespace qm::layout::test
