#pragma once
// ParagraphFlowable: the flowable of a run of text. Its text, style and caches are a
// text::Paragraph, which line layout breaks into lines; the flowable sums their line boxes when
// it wraps, cuts between lines with orphans and widows when it splits, and draws each line
// aligned, with its shadows and fallback fonts, in visual order.
//
// Immutable once built, apart from the paragraph's caches, which plain copies share. A part
// made by split draws and wraps only its own lines.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "css/value_types.h"
#include "layout/flowable.h"
#include "layout/widest_lines.h"
#include "style/cow.h"
#include "text/line_alignment.h"
#include "text/paragraph.h"

namespace qm::layout {

// "No alignment given" for last_line_alignment.
inline constexpr std::uint8_t kNoLastLineAlignment = 255;

// The page counter a paragraph's whole text shows: counter(page) or counter(pages), in a
// counter style, with the text-transform of the text that shows it.
struct PageCounterField {
    bool page_count = false;
    css::ListStyleType style;
    text::TextTransformCode text_transform = text::TextTransformCode::None;
    text::CaseLanguage case_language = text::CaseLanguage::Default;
    friend bool operator==(const PageCounterField&, const PageCounterField&) = default;
};

// The direction of a text's strong characters.
[[nodiscard]] InlineDirection text_direction(std::string_view text);

class ParagraphFlowable final : public Flowable {
public:
    explicit ParagraphFlowable(text::Paragraph paragraph);
    static FlowableBox from_text(std::string text, text::ParagraphStyle style = text::ParagraphStyle{});

    // ---- Building (each returns the flowable changed) -------------------------------------
    ParagraphFlowable& set_alignment(text::TextAlignment alignment);
    // The alignment of the last line and of lines before a forced break.
    ParagraphFlowable& set_last_line_alignment(text::TextAlignment alignment);
    ParagraphFlowable& set_break_hints(const BreakHints& hints);
    // The structure role the drawing is tagged under ("P", "H1", ...).
    ParagraphFlowable& set_role(text::SharedString role);
    // The language of the tag where it differs from the document's.
    ParagraphFlowable& set_lang(SharedString lang);
    // The text is that page counter as a page shows it: with_page_numbers writes it anew.
    ParagraphFlowable& set_page_counter(PageCounterField field);

    const text::Paragraph& paragraph() const { return paragraph_; }
    text::TextAlignment alignment() const { return alignment_; }
    const text::SharedString& role() const { return role_; }
    // The number of lines a split's first part keeps, when it is one.
    std::optional<std::size_t> line_limit() const { return fragment().line_limit; }
    Pt pixel_offset() const { return fragment().pixel_offset; }

    // ---- Flowable ------------------------------------------------------------------------
    [[nodiscard]] FlowableBox clone_box() const override;
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    // After the lines that fit, at least one, leaving orphans and widows aside: they give way
    // last of the break rules, when no cut that keeps them lets the page hold anything. A first
    // line taller than avail_h and than the tallest page is sliced: the page shows its top, the
    // rest from there on.
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    SplitResult split_beside_floats(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

    std::optional<Pt> natural_width() const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    std::optional<Pt> widest_unbreakable_width(Pt avail_w) const override;
    // One copy per line, each holding that line's text; only for horizontal text broken between
    // words, without a line limit, an initial letter or a ::first-line style.
    [[nodiscard]] std::vector<FlowableBox> text_line_pieces(std::optional<Pt> first_width, Pt width) const override;
    // Under the same conditions, the text from a piece's line on.
    [[nodiscard]] FlowableBox text_continuation(std::optional<Pt> first_width, Pt width, std::size_t index) const override;
    [[nodiscard]] std::string_view bidi_text() const override;
    [[nodiscard]] JustifiableSpaces justifiable_spaces() const override;
    [[nodiscard]] FlowableBox with_wider_spaces(Pt extra) const override;
    // Text in an override of its own keeps it unless the line overrides it too.
    [[nodiscard]] FlowableBox with_base_direction(bool rtl, bool overridden) const override;
    // The text with a zero width joiner (U+200D) at each joined edge, which the shaper reads as
    // a letter joining there. None for a text with an initial letter or a ::first-line style.
    [[nodiscard]] FlowableBox with_joining_neighbours(bool before, bool after) const override;
    // None for vertical text or a text with an initial letter or a ::first-line style.
    [[nodiscard]] FlowableBox with_text_range(std::size_t start, std::size_t end) const override;

    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<Pt> last_baseline(Pt avail_w) const override;
    bool has_multiple_lines(Pt avail_w) const override;
    std::optional<Pt> inline_baseline(Pt avail_w) const override;
    std::optional<Pt> x_height(Pt avail_w) const override;
    std::optional<FontVerticalMetrics> font_vertical_metrics(Pt avail_w) const override;
    std::optional<Pt> trailing_letter_spacing() const override;
    std::optional<Pt> single_line_height(Pt avail_w) const override;

    BreakHints break_hints() const override;
    bool fills_given_height() const override;
    bool has_text_decoration() const override;

    [[nodiscard]] FlowableBox variant_copy_a() const override;
    [[nodiscard]] FlowableBox variant_copy_c() const override;
    [[nodiscard]] FlowableBox with_page_numbers(const PageNumbers& numbers) const override;

    std::string_view type_name() const override;
    // Its lines, line pieces and text widths.
    void drop_own_layouts(std::vector<const Flowable*>& children) const override;

private:
    // The lines a split's rest keeps from the paragraph it was cut from, at the width of the cut:
    // asked at that width again, the rest shows them from its first line on instead of breaking
    // its whole remaining text once more, which made each page of a long paragraph cost its
    // whole remaining length. The widest extent of any run of them is kept beside them.
    struct KeptLines {
        text::SharedLines lines;
        std::size_t first = 0;
        Pt width;
        std::shared_ptr<const WidestLines> widest;
    };
    // The lines shown at a width: the kept ones from their first, or the paragraph's own layout.
    struct LineView {
        text::SharedLines lines;
        std::size_t first = 0;
        std::shared_ptr<const WidestLines> widest;
        std::size_t size() const { return lines->size() - first; }
        const text::ParagraphLine& operator[](std::size_t i) const { return (*lines)[first + i]; }
    };
    LineView lines_at(Pt width) const;
    // A copy of the text set on one line in another style.
    std::unique_ptr<ParagraphFlowable> one_line_in_style(text::ParagraphStyle style) const;
    // The widest extent of the view's first `count` lines.
    static Pt max_extent(const LineView& lines, std::size_t count);

    bool is_vertical() const;
    bool rtl() const;
    // The lines this flowable answers for at a width: the layout's, up to the line limit.
    std::size_t line_count(const LineView& lines) const;
    // The cut after the first k of these lines (0 < k < their count) laid out at avail_w.
    // A cut after the lines that fit within avail_h, holding orphans and widows when asked to.
    SplitResult split_within(Pt avail_w, Pt avail_h, bool keep_orphans_and_widows) const;
    SplitResult split_after(const LineView& lines, std::size_t k, Pt avail_w) const;
    // How much of the first line, from sliced_off down, a slice of at most avail_h shows.
    Pt first_line_slice(Pt avail_h) const;
    // The top and bottom of the first line's glyphs below the paragraph's top.
    std::pair<Pt, Pt> first_line_glyphs() const;
    // Distance from the top of line `index`'s box to its baseline.
    Pt baseline_in_line_box(std::size_t index) const;
    // Distance from the top of the box to the baseline of line `index` (line boxes above summed).
    Pt baseline_of(std::size_t index) const;
    Pt lines_height(std::size_t count) const;
    // How many of the first n lines pass `fits(bottom, top)`, asked of each line's box edges
    // measured from the paragraph's top; the lines that pass come first.
    template <typename Fits>
    std::size_t lines_within(std::size_t n, Fits fits) const;
    // The length of a column of vertical text: upright advances plus sideways run widths.
    Pt column_length(std::string_view column) const;
    // The length vertical text is broken into columns at, given the available height.
    Pt column_length_limit(Pt avail_h) const;
    // Columns [first, end) of a view, side by side within a width.
    struct ColumnBand {
        std::size_t first = 0;
        std::size_t end = 0;
        Pt thickness;
        Pt length;
    };
    // The first n columns in bands one below the other, each holding those that fit avail_w
    // side by side, at least one. A band runs as long as its longest column, one followed by
    // another the whole column length, so that the next starts below all of it however its
    // columns are aligned.
    std::vector<ColumnBand> column_bands(const LineView& lines, std::size_t n, Pt avail_w, Pt length) const;
    WrapSize wrap_vertical(Pt avail_w, Pt avail_h) const;
    // A cut between the bands that fit avail_h and the rest, the columns of a part not yet cut
    // broken again at avail_h when it is shorter than their length.
    SplitResult split_vertical(Pt avail_w, Pt avail_h) const;
    text::TextAlignment line_alignment(const LineView& lines, std::size_t index) const;
    void draw_initial_letter(Canvas& canvas, Pt x, Pt y0, Pt line_top, Pt spanned_height, std::size_t line) const;
    // word_break_after: the line ends between two words (see text::starts_after_word_break).
    void draw_line(Canvas& canvas, const text::ParagraphLine& line, std::size_t index, text::TextAlignment alignment,
                   bool word_break_after, Pt x, Pt y0, Pt top, Pt w) const;
    // Vertical writing: the lines are columns, placed from the right edge (vertical-rl,
    // sideways-rl) or the left (vertical-lr, sideways-lr), each as thick as its line box, band
    // below band.
    void draw_vertical(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const;
    // One column from `start` along its centre line: upright characters one below the other,
    // sideways runs turned a quarter clockwise, or, under sideways-lr, every run turned counter
    // clockwise from the bottom up.
    void draw_column(Canvas& canvas, std::string_view column, Pt center_x, Pt start) const;

    text::Paragraph paragraph_;
    BreakHints break_hints_;
    text::TextAlignment alignment_ = text::TextAlignment::Left;
    std::uint8_t last_line_alignment_ = kNoLastLineAlignment;
    // Set by variant_copy_a: a line box asks whether the paragraph has several lines.
    bool line_box_mark_ = false;
    text::SharedString role_;
    SharedString lang_;
    std::shared_ptr<const PageCounterField> page_counter_;
    // What cuts and draw copies set, held out of line: most paragraphs of a story are never cut.
    struct Fragment {
        std::optional<std::size_t> line_limit;
        // Drawn this much lower (variant_copy_c).
        Pt pixel_offset;
        // Set on a split's rest only; cleared wherever the paragraph is replaced.
        std::shared_ptr<const KeptLines> kept;
        // A first line taller than a page is sliced: this part shows it from sliced_off below
        // its top, and when slice_height is set, that far down only.
        Pt sliced_off;
        std::optional<Pt> slice_height;
        // Vertical text cut to fit a page keeps the column length it was cut at wherever it is
        // wrapped or drawn; its rest is broken again for where it goes on.
        std::optional<Pt> column_limit;
        // Set on both parts of a cut: their tags make one element (BeginTag::fragment_key).
        std::optional<std::uint64_t> fragment_key;
    };
    const Fragment& fragment() const { return fragment_.value_or_default(); }
    // A piece of the text or its continuation does not show the lines kept for this one.
    void forget_kept_lines();
    style::Cow<Fragment> fragment_;
};

}  // namespace qm::layout
