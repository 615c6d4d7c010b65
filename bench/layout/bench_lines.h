#pragma once
// The paragraph stand-in of the layout benchmarks: `count` lines of 14.4 pt that split between
// lines, two at least on each side, with a first baseline; drawn as one thin bar per line.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "canvas/canvas.h"
#include "layout/flowable.h"

namespace qm::layout::bench {

class Lines final : public Flowable {
public:
    explicit Lines(std::int64_t count) : count_(count) {}
    FlowableBox clone_box() const override { return std::make_unique<Lines>(count_); }
    std::string_view type_name() const override { return "bench::Lines"; }
    WrapSize wrap(Pt avail_w, Pt) const override { return WrapSize{avail_w, height(count_)}; }
    SplitResult split(Pt, Pt avail_h) const override {
        if (height(count_) <= avail_h) return std::nullopt;
        const std::int64_t fit = std::min(canvas::pt_to_milli(avail_h) / kLineMilli, count_ - 2);
        if (fit < 2) return std::nullopt;
        return SplitPair{std::make_unique<Lines>(fit), std::make_unique<Lines>(count_ - fit)};
    }
    std::optional<Pt> first_baseline(Pt) const override { return canvas::pt_from_milli(11'000); }
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt) const override {
        for (std::int64_t i = 0; i < count_; ++i) {
            canvas::canvas_fill_rect(canvas, x, canvas::pt_add(y, height(i)), w, canvas::pt_from_milli(1'000));
        }
    }

private:
    static constexpr std::int64_t kLineMilli = 14'400;
    static Pt height(std::int64_t lines) { return canvas::pt_from_milli(lines * kLineMilli); }
    std::int64_t count_;
};

}  // namespace qm::layout::bench
