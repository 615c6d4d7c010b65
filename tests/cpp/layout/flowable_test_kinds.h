#pragma once
// Small flowable kinds for the layout tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../canvas/canvas_test_util.h"
#include "canvas/canvas.h"
#include "canvas/pt.h"
#include "layout/flowable.h"

namespace qm::layout::test {

using canvas::mpt;
using canvas::pts;

// Overrides only what has no default: every other answer is the protocol's default.
class BareKind final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<BareKind>(*this); }
    std::string_view type_name() const override { return "test::BareKind"; }
};

// Answers the operations that other defaults are written in terms of, each in a way that shows
// the arguments it got, so that a default that passes the wrong ones is seen.
class ProbeKind final : public Flowable {
public:
    struct Settings {
        std::optional<Pt> natural_width;
        bool has_baseline = false;
        bool out_of_flow = false;
        // split cuts only when the available height reaches this.
        Pt min_first_height;
    };

    ProbeKind(std::string label, Settings settings)
        : label_(std::move(label)), settings_(settings) {}

    const std::string& label() const { return label_; }

    // A copy is recognisable by its label.
    FlowableBox clone_box() const override {
        return std::make_unique<ProbeKind>(label_ + " copy", settings_);
    }
    std::string_view type_name() const override { return "test::ProbeKind"; }

    // Half the width and a quarter of the height: swapped or dropped arguments show.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override {
        return WrapSize{canvas::pt_mul_div(avail_w, 1, 2), canvas::pt_mul_div(avail_h, 1, 4)};
    }
    SplitResult split(Pt, Pt avail_h) const override {
        if (avail_h < settings_.min_first_height) return std::nullopt;
        return SplitPair{std::make_unique<ProbeKind>(label_ + " first", settings_),
                         std::make_unique<ProbeKind>(label_ + " rest", settings_)};
    }
    // One Meta command naming the box it was drawn in.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override {
        canvas::canvas_meta(canvas, label_, canvas::debug_text(Rect{x, y, w, h}));
    }
    std::optional<Pt> natural_width() const override { return settings_.natural_width; }
    // A third of the width it is asked at.
    std::optional<Pt> last_baseline(Pt avail_w) const override {
        if (!settings_.has_baseline) return std::nullopt;
        return canvas::pt_mul_div(avail_w, 1, 3);
    }
    bool is_out_of_flow() const override { return settings_.out_of_flow; }

private:
    std::string label_;
    Settings settings_;
};

// The label of a ProbeKind, or "" for another kind or a null box.
inline std::string probe_label(const FlowableBox& box) {
    const auto* probe = dynamic_cast<const ProbeKind*>(box.get());
    return probe ? probe->label() : std::string();
}

}  // namespace qm::layout::test
