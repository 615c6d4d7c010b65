#pragma once
// A scripted child for the wrapper tests: it answers what its script says and writes every
// question it is asked, with the arguments, into a shared log, so a test sees what a wrapper
// passed on. Drawing records one Meta command naming the operation and the box.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/debug_text.h"
#include "canvas/pt.h"
#include "layout/flowable.h"
#include "flowable_test_kinds.h"

namespace qm::layout::test {

using CallLog = std::vector<std::string>;

struct Script {
    WrapSize size{};
    std::optional<Pt> natural_width{};
    std::optional<Pt> last_baseline{};
    std::optional<Pt> inline_baseline{};
    std::optional<Pt> single_line_height{};
    std::optional<Pt> max_content_width{};
    std::optional<MarginSet> margins{};
    bool multiple_lines = false;
    bool out_of_flow = false;
    bool local_containing_block = false;
    MetadataPairs metadata{};
    // split cuts when the available height is at least this.
    std::optional<Pt> cuts_from{};
    std::int32_t footnote_count = 0;
};

// "Pt(I32F32(raw))" is unreadable in a log: lengths are written in milli-points.
inline std::string milli(Pt p) { return std::to_string(canvas::pt_to_milli(p)); }

class ScriptedKind final : public Flowable {
public:
    ScriptedKind(std::string label, Script script, std::shared_ptr<CallLog> log)
        : label_(std::move(label)), script_(std::move(script)), log_(std::move(log)) {}

    static std::unique_ptr<ScriptedKind> make(std::string label, Script script,
                                              std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) {
        return std::make_unique<ScriptedKind>(std::move(label), std::move(script), std::move(log));
    }

    const std::string& label() const { return label_; }
    const std::shared_ptr<CallLog>& log() const { return log_; }

    FlowableBox clone_box() const override { return derived(" copy"); }
    std::string_view type_name() const override { return "test::ScriptedKind"; }

    WrapSize wrap(Pt w, Pt h) const override { return note("wrap", w, h), script_.size; }
    WrapSize wrap_stretched(Pt w, Pt h) const override { return note("wrap_stretched", w, h), script_.size; }
    WrapSize wrap_stretched_with_basis(Pt w, Pt b, Pt h) const override {
        return note("wrap_stretched_with_basis", w, b, h), script_.size;
    }
    SplitResult split(Pt w, Pt h) const override {
        note("split", w, h);
        if (!script_.cuts_from || h < *script_.cuts_from) return std::nullopt;
        return SplitPair{derived(" first"), derived(" rest")};
    }
    void draw(Canvas& c, Pt x, Pt y, Pt w, Pt h) const override { record(c, "draw", x, y, w, h); }
    void draw_stretched_height(Canvas& c, Pt x, Pt y, Pt w, Pt h) const override {
        record(c, "draw_stretched_height", x, y, w, h);
    }
    void draw_stretched(Canvas& c, Pt x, Pt y, Pt w, Pt h, bool s) const override {
        record(c, s ? "draw_stretched(stretch)" : "draw_stretched", x, y, w, h);
    }
    void draw_stretched_with_basis(Canvas& c, Pt x, Pt y, Pt w, Pt b, Pt h, bool) const override {
        record(c, "draw_stretched_with_basis base=" + milli(b), x, y, w, h);
    }
    void draw_fixed_height(Canvas& c, Pt x, Pt y, Pt w, Pt h) const override {
        record(c, "draw_fixed_height", x, y, w, h);
    }
    void draw_leader(Canvas& c, Pt x, Pt y, Pt w, Pt h, Pt origin) const override {
        record(c, "draw_leader origin=" + milli(origin), x, y, w, h);
    }
    std::optional<Pt> natural_width() const override { return note("natural_width"), script_.natural_width; }
    std::optional<MarginSet> margins(Pt) const override { return script_.margins; }
    std::optional<Pt> min_content_width(Pt w) const override {
        return note("min_content_width", w), script_.natural_width;
    }
    std::optional<Pt> max_content_width(Pt w) const override {
        return note("max_content_width", w), script_.max_content_width;
    }
    std::optional<Pt> last_baseline(Pt w) const override { return note("last_baseline", w), script_.last_baseline; }
    std::optional<Pt> inline_baseline(Pt w) const override {
        return note("inline_baseline", w), script_.inline_baseline;
    }
    bool has_multiple_lines(Pt w) const override { return note("has_multiple_lines", w), script_.multiple_lines; }
    std::optional<Pt> single_line_height(Pt w) const override {
        return note("single_line_height", w), script_.single_line_height;
    }
    std::optional<WrapSize> positioned_size(Pt w, Pt h) const override {
        return note("positioned_size", w, h), script_.size;
    }
    bool is_out_of_flow() const override { return script_.out_of_flow; }
    bool uses_local_containing_block() const override { return script_.local_containing_block; }
    MetadataPairs metadata() const override { return script_.metadata; }
    std::vector<FootnoteEntry> footnotes() const override {
        std::vector<FootnoteEntry> entries(static_cast<std::size_t>(script_.footnote_count));
        for (FootnoteEntry& entry : entries) entry.body = std::make_unique<BareKind>();
        return entries;
    }
    FlowableBox with_extent(Pt extent) const override { return derived(" extent=" + milli(extent)); }
    FlowableBox variant_copy_a() const override { return derived(" variant_a"); }
    FlowableBox variant_copy_c() const override { return derived(" variant_c"); }
    FlowableBox pixel_snapped_copy_a() const override { return derived(" snapped_a"); }
    FragmentSplit split_grid_row_fragment(Pt w, Pt h) const override {
        note("split_grid_row_fragment", w, h);
        if (!script_.cuts_from || h < *script_.cuts_from) return FragmentSplit{};
        return FragmentSplit{derived(" first"), derived(" rest"), FragmentState::Cut};
    }

private:
    FlowableBox derived(const std::string& suffix) const {
        return std::make_unique<ScriptedKind>(label_ + suffix, script_, log_);
    }
    template <typename... Lengths>
    int note(const std::string& op, Lengths... lengths) const {
        std::string entry = op + "(";
        bool first = true;
        ((entry += (first ? "" : ", ") + milli(lengths), first = false), ...);
        log_->push_back(entry + ")");
        return 0;
    }
    void record(Canvas& c, const std::string& op, Pt x, Pt y, Pt w, Pt h) const {
        canvas::canvas_meta(c, label_, op + " " + milli(x) + "," + milli(y) + "," + milli(w) + "," + milli(h));
    }

    std::string label_;
    Script script_;
    std::shared_ptr<CallLog> log_;
};

// The label of a ScriptedKind, or "" for another kind or a null box.
inline std::string scripted_label(const Flowable* flowable) {
    const auto* scripted = dynamic_cast<const ScriptedKind*>(flowable);
    return scripted ? scripted->label() : std::string();
}

// Key=value text of each Meta command a draw recorded, in order; other commands by kind name.
inline std::vector<std::string> recorded(const Canvas& canvas) {
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& command : canvas.commands()) {
        if (const auto* meta = command.get_if<canvas::Meta>()) {
            out.push_back(std::string(meta->key.view()) + "=" + meta->value);
        } else {
            out.emplace_back(canvas::command_kind_name(command.kind()));
        }
    }
    return out;
}

inline Canvas page_canvas() { return canvas::canvas_new(pts(595), pts(842)); }

}  // namespace qm::layout::test
