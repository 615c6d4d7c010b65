// Lays out, splits and draws flex and grid containers built from the input: the first ten bytes
// choose the container's settings and available size, each following group of six bytes one item
// (its size, flex factors, basis, margins and breaks), a row track and a column track. Contract:
// every layout answers, every page makes progress or stops, nothing crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "layout/flex/flex_flowable.h"

namespace {

using qm::canvas::Pt;
using qm::canvas::pt_from_milli;
using qm::css::CssLength;
using qm::css::TrackBreadth;
using namespace qm::layout;

// A box that wraps to its own size, cuts anywhere above a fifth of its height, and draws a Meta.
class FuzzBox final : public Flowable {
public:
    FuzzBox(Pt width, Pt height, std::optional<MarginSet> margins, BreakHints hints, std::uint32_t span)
        : width_(width), height_(height), margins_(margins), hints_(hints), span_(span) {}
    FlowableBox clone_box() const override { return std::make_unique<FuzzBox>(*this); }
    std::string_view type_name() const override { return "fuzz::FuzzBox"; }
    WrapSize wrap(Pt avail_w, Pt) const override { return {qm::canvas::pt_min(width_, avail_w), height_}; }
    SplitResult split(Pt, Pt avail_h) const override {
        if (!(qm::canvas::pt_mul_div(height_, 1, 5) < avail_h) || !(avail_h < height_)) return std::nullopt;
        return SplitPair{std::make_unique<FuzzBox>(width_, avail_h, margins_, hints_, span_),
                         std::make_unique<FuzzBox>(width_, qm::canvas::pt_sub(height_, avail_h), margins_, hints_, span_)};
    }
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override {
        qm::canvas::canvas_meta(canvas, "box", qm::canvas::debug_text(Rect{x, y, w, h}));
    }
    std::optional<Pt> natural_width() const override { return width_; }
    std::optional<Pt> min_content_width(Pt) const override { return qm::canvas::pt_mul_div(width_, 1, 2); }
    std::optional<Pt> max_content_width(Pt) const override { return width_; }
    std::optional<Pt> span_max_content_width(Pt) const override { return width_; }
    std::optional<MarginSet> margins(Pt) const override { return margins_; }
    std::optional<Pt> first_baseline(Pt) const override { return qm::canvas::pt_mul_div(height_, 1, 3); }
    BreakHints break_hints() const override { return hints_; }
    std::uint32_t grid_column_span() const override { return span_; }
    std::uint32_t grid_row_span() const override { return span_; }
    SplitResult split_spanning_item(Pt w, Pt h, bool) const override { return split(w, h); }

private:
    Pt width_;
    Pt height_;
    std::optional<MarginSet> margins_;
    BreakHints hints_;
    std::uint32_t span_;
};

TrackBreadth breadth(std::uint8_t code) {
    switch (code % 5) {
        case 0: return TrackBreadth{};
        case 1: return TrackBreadth{TrackBreadth::Kind::Length, CssLength::absolute(pt_from_milli(code * 900)), 0.0f};
        case 2: return TrackBreadth{TrackBreadth::Kind::Flex, CssLength{}, static_cast<float>(code % 7) - 1.0f};
        case 3: return TrackBreadth{TrackBreadth::Kind::Length, CssLength::percent(static_cast<float>(code) / 255.0f), 0.0f};
        default: return TrackBreadth{TrackBreadth::Kind::FitContent, CssLength::absolute(pt_from_milli(code * 500)), 0.0f};
    }
}

std::optional<CssLength> basis(std::uint8_t code) {
    switch (code % 6) {
        case 0: return std::nullopt;
        case 1: return CssLength::absolute(pt_from_milli(std::int64_t{code} * 2000 - 50'000));
        case 2: return CssLength::percent(static_cast<float>(code) / 200.0f);
        case 3: return CssLength::keyword(CssLength::Kind::MaxContent);
        case 4: return CssLength::keyword(CssLength::Kind::FitContent);
        default: return CssLength::keyword(CssLength::Kind::Auto);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 10;
    constexpr std::size_t kItemBytes = 6;
    constexpr std::size_t kMaxItems = 400;
    if (size < kHeader) return 0;
    const std::uint8_t flags = data[0];
    const Pt avail_w = pt_from_milli(std::int64_t{data[7]} * 4000);
    const Pt avail_h = data[8] == 255 ? qm::canvas::kPtUnbounded : pt_from_milli(std::int64_t{data[8]} * 4000);
    const std::size_t count = std::min((size - kHeader) / kItemBytes, kMaxItems);

    std::vector<FlexItemInput> items;
    std::vector<GridTrackRecord> rows;
    std::vector<GridTrackRecord> columns;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* item = data + kHeader + i * kItemBytes;
        std::optional<MarginSet> margins;
        if ((item[4] & 3) != 0) {
            const auto side = [&](int bit) { return (item[4] >> bit & 1) != 0 ? std::optional<Pt>() : std::optional<Pt>(pt_from_milli(3000)); };
            margins = MarginSet{side(2), side(3), side(4), side(5)};
        }
        BreakHints hints;
        if ((item[5] & 1) != 0) hints.break_before = qm::style::BreakValue::Page;
        if ((item[5] & 2) != 0) hints.break_after = qm::style::BreakValue::Page;
        const std::uint32_t span = 1 + (item[5] >> 6);
        items.push_back(FlexItemInput{basis(item[3]),
                                      std::make_unique<FuzzBox>(pt_from_milli(std::int64_t{item[0]} * 3000),
                                                                pt_from_milli(std::int64_t{item[1]} * 3000), margins, hints, span),
                                      static_cast<float>(item[2] & 15) / 4.0f, static_cast<float>(item[2] >> 4) / 4.0f,
                                      static_cast<std::uint8_t>((item[5] >> 2) % 7 == 6 ? kAlignAuto : (item[5] >> 2) % 7)});
        rows.push_back(GridTrackRecord{breadth(item[3]), breadth(item[4])});
        columns.push_back(GridTrackRecord{breadth(item[4]), breadth(item[0])});
    }
    auto flex = FlexFlowable::make(std::move(items), (flags & 1) != 0, data[1] % 7, data[2] % 6, data[3] % 7,
                                   CssLength::absolute(pt_from_milli(std::int64_t{data[4]} * 200)), (flags & 2) != 0,
                                   pt_from_milli(12'000), pt_from_milli(12'000));
    flex->set_main_reversed((flags & 4) != 0);
    flex->set_cross_reversed((flags & 8) != 0);
    flex->set_wrap_reverse((flags & 16) != 0);
    flex->set_definite_height((flags & 32) != 0);
    flex->set_height_limited((flags & 64) != 0);
    flex->set_inline_level((flags & 128) != 0);
    if ((data[5] & 1) != 0) {
        flex->set_grid_columns(data[5] >> 1);
        flex->multi_line = true;
        flex->set_row_tracks(std::move(rows));
        flex->set_column_tracks(std::move(columns));
    }
    if ((data[6] & 1) != 0) flex->set_vertical_gap(CssLength::percent(static_cast<float>(data[6]) / 255.0f));

    qm::canvas::Canvas canvas(avail_w, avail_h);
    FlowableBox story = std::move(flex);
    (void)story->min_content_width(avail_w);
    (void)story->natural_width();
    // Pagination's loop, bounded: every page cuts off a part or the loop ends.
    for (int page = 0; page < 64 && story; ++page) {
        const WrapSize size = story->wrap(avail_w, avail_h);
        story->draw(canvas, Pt{}, Pt{}, avail_w, avail_h);
        if (size.height <= avail_h) break;
        SplitResult cut = story->split(avail_w, avail_h);
        if (!cut) break;
        cut->first->draw(canvas, Pt{}, Pt{}, avail_w, avail_h);
        story = std::move(cut->rest);
    }
    return 0;
}
