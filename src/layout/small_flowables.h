#pragma once
// Three leaf kinds the story builders put among the others: a Spacer (an empty block of a given
// height that carries break hints), the text of a data-qm-a11y-only element (no room, nothing
// painted, the text recorded as the actual text of a "Span" tag), and the forced line break of
// a br element (the height of the line it ends, and on a tagged page a space at that line's end).

#include <memory>
#include <string>

#include "layout/flowable.h"
#include "text/paragraph.h"

namespace qm::layout {

class Spacer final : public Flowable {
public:
    Spacer(BreakHints break_hints, Pt height) : break_hints_(break_hints), height_(height) {}
    Pt height() const { return height_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;
    // The available width, and the height (0 when negative).
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override { return wrap(avail_w, avail_h); }
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt, Pt avail_h) const override { return wrap(fill_w, avail_h); }
    std::optional<Pt> natural_width() const override { return Pt{}; }
    BreakHints break_hints() const override { return break_hints_; }
    // One of no height is an empty block: the margins around it collapse through it.
    std::optional<VerticalMargins> vertical_margins(Pt avail_w) const override;
    bool is_spacer() const override { return true; }

private:
    BreakHints break_hints_;
    Pt height_;
};

class ScreenReaderTextFlowable final : public Flowable {
public:
    ScreenReaderTextFlowable(BreakHints break_hints, std::shared_ptr<const std::string> text)
        : break_hints_(break_hints), text_(std::move(text)) {}
    const std::string& text() const { return *text_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;
    // A "Span" tag with the whole text as its actual text, under the canvas's next
    // marked-content id; nothing for a text of white space only. Every draw draws so.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override { return Pt{}; }
    BreakHints break_hints() const override { return break_hints_; }

private:
    BreakHints break_hints_;
    std::shared_ptr<const std::string> text_;
};

class ForcedLineBreakFlowable final : public Flowable {
public:
    // `space`: a space as text in the break's style, for the glyph a tagged page reads at the end
    // of the line; null draws none. `lang`: its element's language, for the glyph's Span.
    explicit ForcedLineBreakFlowable(Pt height, std::shared_ptr<const text::Paragraph> space = nullptr,
                                     SharedString lang = {})
        : height_(height), space_(std::move(space)), lang_(std::move(lang)) {}

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;
    // Width 0 and the height, whatever is available.
    WrapSize wrap(Pt, Pt) const override { return {Pt{}, height_}; }
    WrapSize wrap_stretched(Pt, Pt) const override { return {Pt{}, height_}; }
    WrapSize wrap_stretched_with_basis(Pt, Pt, Pt) const override { return {Pt{}, height_}; }
    std::optional<Pt> forced_line_break_height() const override { return height_; }
    // White space at the line's end, which rule L1 of UAX #9 sets at the paragraph's level.
    [[nodiscard]] std::string_view bidi_text() const override { return " "; }
    void draw_line_end_space(Canvas& canvas, Pt line_end, Pt baseline, bool rtl) const override;

private:
    Pt height_;
    std::shared_ptr<const text::Paragraph> space_;
    SharedString lang_;
};

}  // namespace qm::layout
