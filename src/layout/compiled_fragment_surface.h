#pragma once
// CompiledFragmentSurfaceFlowable: a window onto content that is drawn only once. The content
// is drawn a single time onto a canvas of its full size; every fragment shows it as a form
// through a clip, shifted so that its own band of the content lies in its window, with the
// text of lines outside the window left out. Cutting a fragment cuts the window between lines
// without laying the content out again, so content that cannot be cut by its own rules (a
// table row taller than a page) still runs across pages. Bands at the top and the bottom of the
// content (a table's header and footer rows) may repeat on every fragment, above and below its
// window. In tagged output each band's form holds the content's structure elements for its own
// part only, so that the writer joins the pieces of every page into one element each.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/display_list.h"
#include "layout/compiled_band_index.h"
#include "layout/flowable.h"
#include "layout/paragraph_line_marks.h"

namespace qm::layout {

// A form the compiled drawing defines and draws once, under translations alone and at its own
// size (the group of a translucent, blended, filtered or masked box), or one such a form draws in
// turn: where its definition and its draw stand in the list of the drawing or of the form around
// it, and its text lines, each at its command in the form's own list, on the drawing's y axis.
struct CompiledFormLines {
    std::size_t definition = 0;
    std::size_t draw = 0;
    std::vector<CompiledTextSpan> lines;
    // Where it marks the extent of a transformed box, in its own coordinates, which a page would
    // take for overflow of its area: no band keeps these.
    std::vector<std::size_t> extent_marks;
    // The position of the form around it in its tree; none for the form the drawing draws.
    std::optional<std::size_t> around;
    // The forms it draws, at any depth, stand after it and before this position in its tree.
    std::size_t end = 0;
};
// A form the drawing draws, first, and those it draws in turn, each before the forms it draws.
using CompiledFormTree = std::vector<CompiledFormLines>;

// The heights of the bands at the content's top and bottom that every fragment shows.
struct RepeatedBands {
    Pt head;
    Pt tail;
};

class CompiledFragmentSurfaceFlowable final : public Flowable {
public:
    // A surface of one fragment that shows the whole content: its window runs from under the
    // head band to above the tail band. When tagged, a band that only repeats is an artifact,
    // and each band's form keeps only the structure of its own part of a table: the header
    // rows' section in the head band, the footer rows' in the tail band, the rest in the window;
    // any other section is an artifact there (its drawing lies outside the band's clip).
    static CompiledFragmentSurfaceFlowable make(FlowableBox content, Pt width, Pt full_height, std::string label,
                                                bool tagged, const BreakHints& break_hints, RepeatedBands bands = {});

    Pt width() const { return width_; }
    Pt full_height() const { return full_height_; }
    Pt fragment_height() const { return fragment_height_; }
    Pt fragment_offset() const { return fragment_offset_; }
    // A copy of this fragment that shows its head (tail) band only when asked: rows drawn above
    // (below) it on the same page show the header (footer) there.
    [[nodiscard]] std::unique_ptr<CompiledFragmentSurfaceFlowable> showing_bands(bool head, bool tail) const;
    // A copy whose window leaves out `top` at its start and `bottom` at its end (what another
    // part drawn against it shows instead), or starts above it by -top; unchanged when nothing
    // of the window would be left or it would start above the content.
    [[nodiscard]] std::unique_ptr<CompiledFragmentSurfaceFlowable> window_trimmed(Pt top, Pt bottom) const;
    // A copy whose first part of every cut takes all the room it was cut for, however far above
    // its end the cut moved: what follows the content on the page goes on after its rest (the
    // rows of a table after a row cut across pages).
    [[nodiscard]] std::unique_ptr<CompiledFragmentSurfaceFlowable> filling_cut_room() const;
    // A copy whose last fragment, once cut, draws the content on the pixel grid it has drawn `top`
    // below a CSS pixel line: its lines then stand as far from what follows it as they would
    // uncut (a table's rows after a row cut across pages, whose own lines do not snap to a grid).
    [[nodiscard]] std::unique_ptr<CompiledFragmentSurfaceFlowable> ending_on_grid_at(Pt top) const;
    // A copy whose cuts keep the orphans and widows of the paragraphs they part (a table's rows,
    // whose cells' paragraphs a cut parts as a page break would); the drawing marks its lines, so
    // the copy is made before any fragment sharing the drawing is drawn or cut.
    [[nodiscard]] std::unique_ptr<CompiledFragmentSurfaceFlowable> keeping_orphans_and_widows() const;
    // A copy whose cuts move up to the last of `joins` (content y, ascending) above them where
    // the part from there to the next join fits on a page: rows a table cell spans are parted
    // between them rather than through one that fits whole.
    [[nodiscard]] std::unique_ptr<CompiledFragmentSurfaceFlowable> cutting_at_joins(std::vector<Pt> joins) const;

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;
    BreakHints break_hints() const override { return break_hints_; }

    // (width, window height with the bands it shows, or the room a cut gave it when it takes that),
    // whatever is available.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> natural_width() const override { return width_; }
    // Cuts the window where avail_h less the bands it shows ends, or at a join before that (see
    // cutting_at_joins), moved up to the top of a text line it would pass through, and further up
    // to keep the orphans and widows of the paragraphs it parts where it keeps them and a cut
    // within the room can: none unless that room is above 0 and below the window height and both parts hold at least
    // one milli-point. The first part shows the bands this fragment shows, the second shows both.
    // The first part breaks neither before nor after; the second keeps the break after.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    // As split, but none where every cut within the room would pass through a text line, or
    // leave a paragraph fewer lines than its orphans or widows where it keeps them.
    [[nodiscard]] SplitResult split_between_lines(Pt avail_h) const;
    // The content's footnotes, answered by the fragment that shows the end of the content: its
    // calls' positions are not known, and no note then stands before the page of its call.
    std::vector<FootnoteEntry> footnotes() const override;
    // Defines a form per band and one for the window (compiling the content on the first draw
    // of any fragment) and shows them from (x, y) down.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

private:
    // The content drawn once, shared by every fragment of one surface, its top `phase` milli-points
    // below a CSS pixel line of the canvas (the drawing snaps lines and boxes to that grid). Its
    // spans stand on the content's own y axis whatever the phase.
    struct Compiled {
        std::once_flag once;
        std::vector<canvas::CanvasCommand> commands;
        // The drawing's text lines, where a cut must not fall.
        std::vector<CompiledTextSpan> line_spans;
        // The lines of the forms it draws, which cuts do not pass through either and which each
        // band's copy of a form holds only where the band holds the drawing's own; in the order of
        // their definitions.
        std::vector<CompiledFormTree> forms;
        // The paragraphs those lines form, whose orphans and widows a cut keeps.
        MarkedParagraphs paragraphs;
        // The drawing's images, which stand in the structure of the band that holds their middle.
        std::vector<CompiledTextSpan> image_boxes;
        // The drawing's paths and rectangles drawn under translations alone, and how far beyond
        // their outlines any of its strokes may paint.
        std::vector<CompiledPaintRun> paint_runs;
        Pt paint_reach;
        // How far right of its left edge the content reaches, as its own commands mark it (a
        // table whose columns outgrow its width): at least the surface's width.
        Pt reach_right;
        // What each band may pass over, and where cuts fall between the lines.
        BandSkipIndex skips;
        LineCutIndex line_cuts;
        // Where a cut passes through its images.
        BoxCutIndex image_cuts;
        // How far down the whole line of each of `line_spans` reaches, and where cuts fall through
        // whole lines so measured (a superscript or a larger word goes with its line).
        std::vector<Pt> line_feet;
        LineCutIndex whole_line_cuts;
    };
    // The drawing on the content's own pixel grid, which the cuts read, and those a first fragment
    // drawn off that grid shows, so that its lines stand on the page's grid as the content's would
    // uncut, and the one a last fragment asks for. Fragments between keep the content's own grid:
    // a drawing of their own would cost the whole content's again for every page. Pages that draw
    // word spaces show drawings with them (keyed by the phase and true).
    struct Drawings {
        Compiled own_grid;
        std::mutex mutex;
        std::map<std::pair<std::int64_t, bool>, std::unique_ptr<Compiled>> by_phase;
        // The first of the keys the tags of the content take (BeginTag::fragment_key), by how many
        // tags a drawing holds: each tag's copies in every fragment, on whichever grid, then make
        // one element, and a drawing on another grid with other tags never renames them.
        std::map<std::size_t, std::uint64_t> first_tag_keys;
    };
    // Gives each tag of a drawing of the content its key.
    void key_tags(std::vector<canvas::CanvasCommand>& commands) const;

    CompiledFragmentSurfaceFlowable() = default;
    const Compiled& compiled(std::int64_t phase = 0, bool word_spaces = false) const;
    const LineCutIndex& line_cuts() const;
    enum class BandPart : std::uint8_t { Head, Window, Tail };
    BandPart section_part(std::string_view role) const;
    // The compiled drawing less the text of the lines of other bands (in the forms it draws once
    // and only moves too, each copy under an id of its own and marking no extent), the paths and
    // rectangles that paint only outside the band (and the saved states left holding nothing), the markers
    // of the elements other bands show, less its structure marks for a band that only repeats or
    // a page that records none, and, when tagged, with the sections of other parts and the
    // elements whose text and images other bands show as artifacts (left out inside marked
    // content).
    std::vector<canvas::CanvasCommand> band_commands(const Compiled& form, Pt from, Pt to, BandPart part,
                                                     bool repeated, bool page_records_tags) const;
    std::unique_ptr<CompiledFragmentSurfaceFlowable> fragment(Pt height, Pt offset, BreakHints hints) const;
    // `through_lines`: a line taller than the room is cut where the room ends, and a cut that
    // cannot keep the orphans and widows of a paragraph it parts is made without them.
    SplitResult cut_window(Pt avail_h, bool through_lines) const;
    // The two fragments of a cut: the first ends at `first_end`, the rest starts at `rest_start`
    // (above it where cells side by side are cut each at its own line, the lines reaching below
    // `parted_at` going to the rest).
    SplitResult cut_pieces(Pt first_end, Pt rest_start, std::optional<Pt> parted_at, Pt avail_h) const;
    // Whether a line or an image of the window reaching down to `foot` is shown by another
    // fragment of a cut that parted the lines.
    bool shown_elsewhere(Pt foot) const;
    // The window's own lines, those an earlier fragment showed left out.
    WindowStart window_start() const { return {fragment_offset_, lines_shown_before_}; }
    // The highest cut at or above `cut` through no line that keeps the orphans and widows of the
    // paragraphs it parts; at or above the window's top where none does.
    Pt cut_keeping_paragraph_lines(Pt cut) const;
    // Where a cut meant for `cut` goes: the join before it, or `cut` itself.
    Pt cut_target(Pt cut, Pt avail_h) const;
    Pt shown_head() const { return shows_head_ ? bands_.head : Pt{}; }
    Pt shown_tail() const { return shows_tail_ ? bands_.tail : Pt{}; }

    BreakHints break_hints_;
    // Shared by every fragment: it is drawn once, and a copy of it for each page cost the memory
    // and the time of the whole content once a page.
    std::shared_ptr<const Flowable> content_;
    std::shared_ptr<const std::string> label_;
    std::shared_ptr<Drawings> compiled_;
    // Where a cut prefers to fall; null for none.
    std::shared_ptr<const std::vector<Pt>> joins_;
    Pt width_;
    Pt full_height_;
    Pt fragment_height_;
    Pt fragment_offset_;
    RepeatedBands bands_;
    // What window_trimmed left out at the window's end, which still counts as the content's end.
    Pt trimmed_bottom_;
    bool shows_head_ = true;
    bool shows_tail_ = true;
    bool tagged_ = false;
    // Whether the window starts where the content's first fragment starts (ends where its last ends).
    bool first_fragment_ = true;
    bool last_fragment_ = true;
    // How far below a CSS pixel line the last fragment of a cut draws the content's top.
    std::int64_t last_phase_ = 0;
    bool cut_fills_room_ = false;
    bool keeps_orphans_and_widows_ = false;
    // The room the cut that made this first part gave it, when it takes it all.
    Pt cut_room_;
    // Where cuts parted the lines of cells side by side each at its own line: the lines reaching
    // no further down than the first were shown by an earlier fragment, those reaching below the
    // second are shown by a later one.
    std::optional<Pt> lines_shown_before_;
    std::optional<Pt> lines_shown_after_;
};

}  // namespace qm::layout
