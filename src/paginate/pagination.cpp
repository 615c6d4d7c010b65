#include "paginate/pagination.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "base/parallel.h"

#include "base/stop_request.h"
#include "canvas/debug_text.h"
#include "layout/balanced_search.h"
#include "layout/child_layout_warmup.h"
#include "layout/flowable_kinds.h"
#include "layout/footnote_flowables.h"
#include "paginate/frame_flow.h"
#include "paginate/page_drawing.h"
#include "paginate/pagination_events.h"
#include "paginate/running_elements.h"
#include "trace/event_log.h"

namespace qm::paginate {

namespace {

using canvas::CanvasCommand;
using layout::BreakHints;
using layout::BreakInsideValue;
using layout::BreakValue;
using layout::FlowableBox;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kCounterMax = std::numeric_limits<std::int32_t>::max();

std::int32_t capped_counter(std::uint32_t page) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(page, kCounterMax));
}

bool wants_odd_page(BreakValue value) {
    return value == BreakValue::Right || value == BreakValue::Recto;
}

bool wants_even_page(BreakValue value) {
    return value == BreakValue::Left || value == BreakValue::Verso;
}

// The page is on the wrong side for a left or right break.
bool wrong_side(BreakValue value, std::uint32_t page) {
    const bool odd = (page % 2) == 1;
    return (wants_odd_page(value) && !odd) || (wants_even_page(value) && odd);
}

std::string_view break_value_name(BreakValue value) {
    switch (value) {
        case BreakValue::Auto: return "Auto";
        case BreakValue::Avoid: return "Avoid";
        case BreakValue::Always: return "Always";
        case BreakValue::All: return "All";
        case BreakValue::AvoidPage: return "AvoidPage";
        case BreakValue::Page: return "Page";
        case BreakValue::Left: return "Left";
        case BreakValue::Right: return "Right";
        case BreakValue::Recto: return "Recto";
        case BreakValue::Verso: return "Verso";
        case BreakValue::AvoidColumn: return "AvoidColumn";
        case BreakValue::Column: return "Column";
        case BreakValue::AvoidRegion: return "AvoidRegion";
        case BreakValue::Region: return "Region";
    }
    return "Auto";
}

std::string_view break_inside_name(BreakInsideValue value) {
    switch (value) {
        case BreakInsideValue::Auto: return "Auto";
        case BreakInsideValue::Avoid: return "Avoid";
        case BreakInsideValue::AvoidPage: return "AvoidPage";
        case BreakInsideValue::AvoidColumn: return "AvoidColumn";
        case BreakInsideValue::AvoidRegion: return "AvoidRegion";
    }
    return "Auto";
}

void append_points(std::string& out, canvas::Pt value) {
    canvas::append_f32(out, canvas::pt_to_f32(value));
}

// "{what} size={w}x{h}pt frame={w}x{h}pt break_inside={} break_before={} break_after={}", the
// flowable named in the document's terms: the text reaches users.
std::string failure_description(std::string_view type_name, layout::WrapSize size,
                                const FrameCursor& cursor, const BreakHints& hints) {
    std::string text(layout::flowable_document_term(type_name));
    text += " size=";
    append_points(text, size.width);
    text += 'x';
    append_points(text, size.height);
    text += "pt frame=";
    append_points(text, cursor.width);
    text += 'x';
    append_points(text, cursor.height);
    text += "pt break_inside=";
    text += break_inside_name(hints.break_inside);
    text += " break_before=";
    text += break_value_name(hints.break_before);
    text += " break_after=";
    text += break_value_name(hints.break_after);
    return text;
}

Err<PaginationError> no_template_error() { return make_err(PaginationError{PaginationError::Kind::NoPageTemplate, {}}); }

Err<PaginationError> cannot_fit_error(std::string description) {
    return make_err(PaginationError{PaginationError::Kind::FlowableTooLarge, std::move(description)});
}

// By z-index; equal values keep story order.
void sort_by_z_index(std::vector<FlowableBox>& list) {
    std::stable_sort(list.begin(), list.end(), [](const FlowableBox& a, const FlowableBox& b) {
        return a->z_index() < b->z_index();
    });
}

// Boxes drawn over the whole page, the page's size as their available size.
void draw_page_boxes(const std::vector<FlowableBox>& list, Canvas& canvas) {
    const canvas::Size size = canvas.page_size();
    for (const FlowableBox& flowable : list) flowable->draw(canvas, Pt{}, Pt{}, size.width, size.height);
}

// A fixed box stands in the page area, the first frame of the page (CSS 2.1 §10.1). Tagged, it
// is read once: its copies on later pages are pagination artifacts (ISO 32000-1 §14.8.2.2).
void draw_fixed_boxes(const std::vector<FlowableBox>& list, const std::optional<Rect>& page_area,
                      bool repeated, Canvas& canvas) {
    if (list.empty()) return;
    const bool artifact = repeated && canvas.records_structure_tags();
    if (artifact) canvas::canvas_begin_artifact(canvas, std::string("Pagination"));
    std::optional<canvas::PageAreaGuard> area_guard;
    if (page_area) area_guard.emplace(canvas, *page_area);
    draw_page_boxes(list, canvas);
    area_guard.reset();
    if (artifact) canvas::canvas_end_marked_content(canvas);
}

// The flowable being handled and what the driver read of it.
struct CurrentFlowable {
    FlowableBox flowable;
    std::uint32_t source_order = 0;
    std::uint32_t segment_index = 0;
    bool continuation = false;
    // A forced break before a flowable is taken once: starting over after an overflow must
    // not break again, or a page whose first frame never fits would repeat forever.
    bool break_before_taken = false;
    // Moved on, or cut, at a break that no rule forced: its top margin adjoins the break and is
    // truncated (CSS 2.1 §13.3.3).
    bool after_unforced_break = false;
    std::string type_name;
    layout::MetadataPairs metadata;
    BreakHints hints;
    bool keeps_trailing_break = false;

    void read() {
        type_name = std::string(flowable->type_name());
        metadata = flowable->metadata();
        hints = flowable->break_hints();
        keeps_trailing_break = flowable->keeps_trailing_break();
    }
    EventSubject subject() const {
        return EventSubject{source_order, segment_index, type_name, &metadata};
    }
};

class Paginator {
public:
    // `input` holds at least one template.
    explicit Paginator(PaginationInput& input)
        : templates_(input.page_templates),
          event_log_(input.event_log.get()),
          doc_id_(input.doc_id),
          pages_before_error_(input.pages_before_error),
          first_template_(select_page_template(templates_, 1, false, std::nullopt)),
          drawer_(canvas::Size{first_template_.page_width, first_template_.page_height},
                  input.records_structure_tags, input.draws_word_spaces) {
        classify(input.story);
    }

    Result<PaginationResult, PaginationError> run() {
        page_start_ = Clock::now();
        start_page(first_template_);
        const std::unique_ptr<layout::ChildLayoutWarmup> warmup = start_warmup();
        std::uint32_t taken = 0;
        // A stop request ends the pages where they are; the caller reports it.
        while (!queue_.empty() && !stop_requested()) {
            CurrentFlowable current;
            current.flowable = std::move(queue_.front());
            queue_.pop_front();
            current.source_order = taken;
            taken = saturating_add(taken, 1);
            if (auto error = handle(current)) {
                // What the pages drawn so far threw comes first, as it would have on one canvas.
                drawer_.add(std::exchange(drawing_, PageDrawing{}), PageTiming{});
                (void)drawer_.finish();
                if (pages_before_error_ != nullptr) *pages_before_error_ = page_;
                return make_err(std::move(*error));
            }
        }
        finish_page();
        if (warmup) warmup->finish();
        return drawer_.finish();
    }

private:
    // The logs record what each layout asks on this thread, so a render that writes them lays
    // its children out here alone.
    std::unique_ptr<layout::ChildLayoutWarmup> start_warmup() const {
        if (event_log_ != nullptr || trace::PerfContext::current() != nullptr || queue_.empty() || cursors_.empty())
            return nullptr;
        return layout::ChildLayoutWarmup::start(*queue_.front(), cursors_.front().width);
    }

    enum class Step { ReadHints, BreakBefore, FramesExhausted, Place };

    // Steps a to g for one flowable taken from the queue.
    std::optional<PaginationError> handle(CurrentFlowable& current) {
        Step step = Step::ReadHints;
        for (;;) {
            switch (step) {
                case Step::ReadHints:
                    if (stop_requested()) return std::nullopt;
                    current.read();
                    step = named_page_step(current);
                    break;
                case Step::BreakBefore:
                    break_before_step(current);
                    step = Step::FramesExhausted;
                    break;
                case Step::FramesExhausted:
                    if (frame_index_ >= cursors_.size()) frames_exhausted_step(current);
                    step = Step::Place;
                    break;
                case Step::Place: {
                    // Only a page started by step d can be without frames here.
                    if (cursors_.empty()) return std::move(no_template_error().error);

                    auto placed = place_step(current);
                    if (!placed) return std::move(placed).error();
                    if (*placed == PlaceResult::Finished) return std::nullopt;
                    step = Step::ReadHints;
                    break;
                }
            }
        }
    }

    Step named_page_step(CurrentFlowable& current) {
        if (!layout::is_named_page_transition(page_name_, current.hints.page_name)) {
            return Step::BreakBefore;
        }
        page_name_ = current.hints.page_name;
        if (is_fresh_page()) {
            const PageTemplate& restart =
                select_page_template(templates_, page_, false, page_name_);
            drawing_.add([width = restart.page_width, height = restart.page_height](Canvas& canvas) {
                canvas::canvas_reset_page(canvas, width, height);
            });
            drawn_count_ = 0;
            start_page(restart);
            return Step::BreakBefore;
        }
        transition(kTransitionNamedPage, {page_, frame_index_}, {page_ + 1, 0}, current);
        current.break_before_taken = true;
        current.after_unforced_break = false;
        next_page(false);
        return cursors_.empty() ? Step::FramesExhausted : Step::Place;
    }

    void break_before_step(CurrentFlowable& current) {
        const BreakValue before = current.hints.break_before;
        if (current.continuation || current.break_before_taken) return;
        current.break_before_taken = true;
        if (!layout::forces_page_break(before)) return;
        current.after_unforced_break = false;
        if (is_fresh_page()) {
            if (!wrong_side(before, page_)) return;
            transition(kTransitionBreakBefore, {page_, 0}, {page_ + 1, 0}, current);
            next_page(false);
            return;
        }
        break_to_next_page(kTransitionBreakBefore, kTransitionBreakBeforeBlank, frame_index_,
                           wrong_side(before, page_ + 1), current);
    }

    void frames_exhausted_step(CurrentFlowable& current) {
        const std::uint32_t from_frame = std::max<std::uint32_t>(frame_index_, 1) - 1;
        const bool blank = current.continuation && wrong_side(current.hints.break_before, page_ + 1);
        break_to_next_page(kTransitionFrameExhausted, kTransitionFragmentBlank, from_frame, blank,
                           current);
    }

    enum class PlaceResult { Finished, StartOver };

    Result<PlaceResult, PaginationError> place_step(CurrentFlowable& current) {
        const std::uint32_t index = frame_index_;
        frame_index_ = index + 1;
        const bool is_last = frame_index_ == cursors_.size();
        const bool placed_before = placed_on_page_;
        FrameCursor& cursor = cursors_[index];
        std::optional<std::string> description;
        if (is_last && !placed_before) {
            const layout::WrapSize whole = current.flowable->wrap(cursor.width, cursor.height);
            description = failure_description(current.type_name, whole, cursor, current.hints);
        }
        if (current.after_unforced_break) truncate_top_margin(cursor, *current.flowable);
        PlacementOutcome outcome = place_in_frame(cursor, std::move(current.flowable), drawing_);
        std::vector<FootnoteEntry> deferred = std::move(cursor.deferred_footnotes);
        cursor.deferred_footnotes.clear();
        const FramePosition here{page_, index};
        const FramePosition next = is_last ? FramePosition{page_ + 1, 0}
                                           : FramePosition{page_, index + 1};
        switch (outcome.result) {
            case PlacementResult::Placed: {
                record_layout_event(drawing_, current.subject(), index, is_last, placed_before,
                                    outcome.record, std::nullopt);
                record_content_overflow(event_log_, doc_id_, page_, outcome.record, current.subject());
                ++drawn_count_;
                placed_on_page_ = true;
                frame_index_ = index;
                carry_footnotes(std::move(deferred));
                break_after_step(current);
                return PlaceResult::Finished;
            }
            case PlacementResult::Split: {
                record_layout_event(drawing_, current.subject(), index, is_last, placed_before,
                                    outcome.record, std::nullopt);
                transition(kTransitionFlowableSplit, here, next, current);
                ++drawn_count_;
                placed_on_page_ = true;
                // A page that ends where it started (a remainder as large as the whole, such as
                // a repeated table header alone) would repeat forever.
                if (!placed_before &&
                    !split_made_progress(*outcome.flowable, outcome)) {
                    const layout::WrapSize whole{outcome.record.wrapped_w,
                                                 outcome.record.wrapped_h};
                    return cannot_fit_error(
                        failure_description(current.type_name, whole, cursor, current.hints));
                }
                if (!deferred.empty()) {
                    queue_.push_front(std::move(outcome.flowable));
                    carry_footnotes(std::move(deferred));
                    frame_index_ = index;
                    return PlaceResult::Finished;
                }
                current.flowable = std::move(outcome.flowable);
                current.continuation = true;
                current.after_unforced_break = !outcome.forced_break;
                current.segment_index = saturating_add(current.segment_index, 1);
                return PlaceResult::StartOver;
            }
            case PlacementResult::Overflow: {
                const std::string_view severity = !is_last        ? kSeverityFrameAdvance
                                                  : placed_before ? kSeverityPageAdvance
                                                                  : kSeverityFatal;
                record_layout_event(drawing_, current.subject(), index, is_last, placed_before,
                                    outcome.record, severity);
                transition(kTransitionFrameOverflow, here, next, current);
                if (!is_last || placed_before) {
                    current.flowable = std::move(outcome.flowable);
                    current.after_unforced_break = true;
                    return PlaceResult::StartOver;
                }
                return cannot_fit_error(
                    std::move(description).value_or(std::string(layout::flowable_document_term(current.type_name))));
            }
        }
        return PlaceResult::Finished;
    }

    // What starts an empty frame after an unforced break has its top margin above the frame.
    static void truncate_top_margin(FrameCursor& cursor, const layout::Flowable& flowable) {
        if (cursor.cursor_y > Pt{} || cursor.footnote_height > Pt{}) return;
        const std::optional<layout::VerticalMargins> margins = flowable.vertical_margins(cursor.width);
        if (!margins || margins->collapses_through || !(margins->top.collapsed() > Pt{})) return;
        cursor.cursor_y = pt_sub(Pt{}, margins->top.collapsed());
    }

    // The remainder, at the size the whole was measured at and with the floats hanging out of
    // it, is smaller than the whole, or keeps less of the whole's floats.
    bool split_made_progress(const layout::Flowable& remainder, const PlacementOutcome& outcome) {
        const Pt width = outcome.record.avail_w;
        const Pt height = outcome.record.avail_h;
        return layout::height_with_hanging_floats(remainder, width, height) < outcome.whole_height ||
               layout::placed_floats_height(remainder, width, height) < outcome.whole_floats_height;
    }

    void carry_footnotes(std::vector<FootnoteEntry> deferred) {
        if (deferred.empty()) return;
        for (FootnoteEntry& entry : deferred) entry.area_max_height.reset();
        queue_.push_front(std::make_unique<layout::FootnoteContinuationFlowable>(std::move(deferred)));
    }

    void break_after_step(const CurrentFlowable& current) {
        const BreakValue after = current.hints.break_after;
        if (!layout::forces_page_break(after)) return;
        if (queue_.empty() && !current.keeps_trailing_break) return;
        break_to_next_page(kTransitionBreakAfter, kTransitionBreakAfterBlank, frame_index_,
                           wrong_side(after, page_ + 1), current);
    }

    // Records `reason`, ends the page and starts the next one; a blank page comes first, with
    // its own transition, when `blank`.
    void break_to_next_page(std::string_view reason, std::string_view blank_reason,
                            std::uint32_t from_frame, bool blank, const CurrentFlowable& current) {
        transition(reason, {page_, from_frame}, {page_ + 1, 0}, current);
        next_page(blank);
        if (!blank) return;
        transition(blank_reason, {page_, 0}, {page_ + 1, 0}, current);
        next_page(false);
    }

    bool is_fresh_page() const { return frame_index_ == 0 && !placed_on_page_; }

    void transition(std::string_view reason, FramePosition from, FramePosition to,
                    const CurrentFlowable& current) {
        record_page_transition(drawing_, event_log_, doc_id_, from, to, reason, current.subject());
    }

    void classify(std::vector<FlowableBox>& story) {
        for (FlowableBox& flowable : story) {
            if (!flowable) continue;
            const bool below = flowable->z_index() < 0;
            if (flowable->is_fixed_position()) {
                (below ? fixed_below_ : fixed_above_).push_back(std::move(flowable));
            } else if (flowable->is_out_of_flow()) {
                (below ? first_page_below_ : first_page_above_).push_back(std::move(flowable));
            } else {
                queue_.push_back(std::move(flowable));
            }
        }
        sort_by_z_index(fixed_below_);
        sort_by_z_index(fixed_above_);
        sort_by_z_index(first_page_below_);
        sort_by_z_index(first_page_above_);
    }

    // The lists live as long as the driver, which outlives the drawing of its pages.
    void draw_repeated(const std::vector<FlowableBox>& list) {
        if (list.empty()) return;
        drawing_.add([&list](Canvas& canvas) { draw_page_boxes(list, canvas); });
        drawn_count_ = saturating_add(drawn_count_, saturating_u32(list.size()));
    }

    std::optional<Rect> fixed_page_area() const {
        if (cursors_.empty()) return std::nullopt;
        return cursors_.front().frame();
    }

    void draw_fixed(const std::vector<FlowableBox>& list) {
        if (list.empty()) return;
        drawing_.add([&list, area = fixed_page_area(), repeated = page_ > 1](Canvas& canvas) {
            draw_fixed_boxes(list, area, repeated, canvas);
        });
        drawn_count_ = saturating_add(drawn_count_, saturating_u32(list.size()));
    }

    // Page start from the presentation on; the size is already set.
    void start_page(const PageTemplate& page_template) {
        drawing_.add([presentation = page_template.presentation](Canvas& canvas) {
            canvas::canvas_set_page_presentation(canvas, presentation);
        });
        cursors_.clear();
        for (const Rect& frame : page_template.frames) {
            cursors_.push_back(FrameCursor::for_frame(frame));
        }
        frame_index_ = 0;
        placed_on_page_ = false;
        if (page_template.painter) {
            PageContext context;
            context.template_name = page_template.name;
            context.page_number = page_;
            context.page_count = page_;
            context.page_counter = capped_counter(page_);
            drawing_.add([painter = page_template.painter, context = std::move(context)](Canvas& canvas) {
                painter->paint(canvas, context);
            });
        }
        drawing_.meta(kMetaPageTemplate, page_template.name);
        draw_fixed(fixed_below_);
        if (page_ == 1) draw_repeated(first_page_below_);
    }

    // Ends the current page and starts the next one.
    void next_page(bool blank) {
        finish_page();
        page_ = saturating_add(page_, 1);
        const PageTemplate& page_template = select_page_template(templates_, page_, blank,
                                                                 page_name_);
        drawing_.add([width = page_template.page_width, height = page_template.page_height](Canvas& canvas) {
            canvas::canvas_set_page_size(canvas, width, height);
        });
        start_page(page_template);
    }

    // Hands the page to the drawer; a page that holds nothing is left out there.
    void finish_page() {
        for (FrameCursor& cursor : cursors_) draw_frame_footnotes(cursor, drawing_);
        const bool first = page_ == 1;
        const std::vector<FlowableBox>& first_above = first ? first_page_above_ : no_boxes_;
        // The boxes above the content are not drawn on a page that holds nothing else.
        drawing_.add([&first_above, &fixed_above = fixed_above_, area = fixed_page_area(), first](Canvas& canvas) {
            if (fixed_above.empty() && first_above.empty() && canvas::canvas_command_count(canvas) == 0) return;
            draw_page_boxes(first_above, canvas);
            draw_fixed_boxes(fixed_above, area, !first, canvas);
        });
        drawn_count_ = saturating_add(drawn_count_, saturating_u32(first_above.size() + fixed_above_.size()));
        const Clock::time_point now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - page_start_).count();
        drawer_.add(std::exchange(drawing_, PageDrawing{}), PageTiming{ms, page_, 0, drawn_count_, 0});
        drawn_count_ = 0;
        page_start_ = now;
    }

    const std::vector<PageTemplate>& templates_;
    trace::EventLog* event_log_;
    std::optional<std::uint32_t> doc_id_;
    std::uint32_t* pages_before_error_;
    const PageTemplate& first_template_;
    std::deque<FlowableBox> queue_;
    std::vector<FlowableBox> fixed_below_;
    std::vector<FlowableBox> fixed_above_;
    std::vector<FlowableBox> first_page_below_;
    std::vector<FlowableBox> first_page_above_;
    const std::vector<FlowableBox> no_boxes_;
    std::vector<FrameCursor> cursors_;
    std::uint32_t page_ = 1;
    std::uint32_t frame_index_ = 0;
    bool placed_on_page_ = false;
    std::optional<std::uint64_t> page_name_;
    std::uint32_t drawn_count_ = 0;
    Clock::time_point page_start_;
    PageDrawing drawing_;
    // Last: the pages in flight draw the boxes above, so it waits for them first.
    PageDrawer drawer_;
};

// The kind wanted for a page: blank kinds by parity, First for page 1, else by parity.
PageTemplateKind wanted_kind(std::uint32_t page, bool blank, bool named) {
    const bool even = (page % 2) == 0;
    if (blank) {
        if (named) return even ? PageTemplateKind::NamedBlankLeft : PageTemplateKind::NamedBlankRight;
        return even ? PageTemplateKind::BlankLeft : PageTemplateKind::BlankRight;
    }
    if (page == 1) return named ? PageTemplateKind::NamedFirst : PageTemplateKind::First;
    if (named) return even ? PageTemplateKind::NamedLeft : PageTemplateKind::NamedRight;
    return even ? PageTemplateKind::Left : PageTemplateKind::Right;
}

const PageTemplate* find_kind(std::span<const PageTemplate> templates, PageTemplateKind kind,
                              std::optional<std::uint64_t> key) {
    for (const PageTemplate& candidate : templates) {
        if (candidate.kind == kind && (!key || candidate.named_page_key == *key)) {
            return &candidate;
        }
    }
    return nullptr;
}

}  // namespace

const PageTemplate& select_page_template(std::span<const PageTemplate> templates,
                                         std::uint32_t page, bool blank,
                                         std::optional<std::uint64_t> page_name) {
    QM_VERIFY(!templates.empty());
    const bool all_positional =
        std::all_of(templates.begin(), templates.end(), [](const PageTemplate& t) {
            return t.kind == PageTemplateKind::Positional;
        });
    if (all_positional) {
        const PageTemplate* chosen = &templates.front();
        for (const PageTemplate& candidate : templates) {
            if (candidate.first_page <= page) chosen = &candidate;
        }
        return *chosen;
    }
    if (page_name) {
        if (const PageTemplate* found = find_kind(templates, wanted_kind(page, blank, true), page_name)) {
            return *found;
        }
        if (const PageTemplate* found = find_kind(templates, PageTemplateKind::Named, page_name)) {
            return *found;
        }
    }
    if (const PageTemplate* found = find_kind(templates, wanted_kind(page, blank, false), std::nullopt)) {
        return *found;
    }
    if (const PageTemplate* found = find_kind(templates, PageTemplateKind::Default, std::nullopt)) {
        return *found;
    }
    return templates.front();
}

Result<PaginationResult, PaginationError> run_pagination(PaginationInput input) {
    if (input.page_templates.empty()) return no_template_error();
    canvas::Pt tallest;
    std::optional<canvas::Pt> shortest_area;
    for (const PageTemplate& page : input.page_templates) {
        // The content goes in the page areas: the page's margins hold none of it.
        if (page.frames.empty()) tallest = canvas::pt_max(tallest, page.page_height);
        for (const Rect& frame : page.frames) {
            tallest = canvas::pt_max(tallest, frame.height);
            shortest_area = shortest_area ? canvas::pt_min(*shortest_area, frame.height) : frame.height;
        }
    }
    const layout::TallestPageScope pages(tallest, shortest_area);
    Paginator paginator(input);
    return paginator.run();
}

void paint_margin_boxes(canvas::Document& document, std::span<const PageTemplate> templates,
                        std::vector<PageTiming>& timings, bool marks_artifacts) {
    if (templates.empty()) return;
    const std::vector<PageRunningValues> running = collect_running_elements(document.pages);
    const PageDependentDrawings page_dependent = collect_page_dependent_forms(document.pages);
    const auto page_count = static_cast<std::uint32_t>(
        std::min<std::size_t>(document.pages.size(), std::numeric_limits<std::uint32_t>::max()));
    // The page counter runs through the pages in order; with it known, each page's margin boxes
    // depend on that page alone and are painted on workers.
    struct MarginPage {
        const PageTemplate* page_template = nullptr;
        std::int32_t counter = 0;
    };
    std::vector<MarginPage> margin_pages;
    margin_pages.reserve(document.pages.size());
    std::int32_t counter = 0;
    for (const canvas::Page& page : document.pages) {
        const PageTemplate* page_template = &templates.front();
        for (const CanvasCommand& command : page.commands) {
            const auto* meta = command.get_if<canvas::Meta>();
            if (meta == nullptr || meta->key != kMetaPageTemplate) continue;
            for (const PageTemplate& candidate : templates) {
                if (candidate.name == meta->value) {
                    page_template = &candidate;
                    break;
                }
            }
            break;
        }
        if (page_template->page_counter_reset) {
            counter = saturating_add(*page_template->page_counter_reset,
                                     page_template->page_counter_increment.value_or(0));
        } else {
            counter = saturating_add(counter, page_template->page_counter_increment.value_or(1));
        }
        margin_pages.push_back(MarginPage{page_template, counter});
    }
    const std::vector<std::optional<std::vector<CanvasCommand>>> margins = parallel_map(
        std::span<const MarginPage>(margin_pages),
        [&](std::uint32_t index, const MarginPage& margin_page) -> std::optional<std::vector<CanvasCommand>> {
            const PageTemplate& page_template = *margin_page.page_template;
            if (!page_template.margin_painter) return std::nullopt;
            Canvas margin_canvas = canvas::canvas_new(page_template.page_width, page_template.page_height);
            PageContext context;
            context.template_name = page_template.name;
            if (index < running.size()) {
                context.running_elements = running[index].running_elements;
                context.named_strings = running[index].named_strings;
            }
            context.page_number = saturating_add(index, 1u);
            context.page_count = page_count;
            context.page_counter = margin_page.counter;
            draw_page_numbered_elements(
                margin_canvas, context.running_elements, page_dependent,
                layout::PageNumbers{margin_page.counter,
                                    static_cast<std::int32_t>(std::min<std::uint32_t>(page_count, INT32_MAX))});
            context.marks_artifacts = marks_artifacts;
            page_template.margin_painter->paint(margin_canvas, context);
            canvas::Document painted = canvas::canvas_finish(std::move(margin_canvas));
            if (painted.pages.empty()) return std::vector<CanvasCommand>{};
            return std::move(painted.pages.back().commands);
        });
    // The pages are rebuilt on this thread, whose heap holds their commands.
    for (std::size_t index = 0; index < document.pages.size(); ++index) {
        if (!margins[index]) continue;
        const std::vector<CanvasCommand>& margin_commands = *margins[index];
        canvas::Page& page = document.pages[index];
        std::vector<CanvasCommand> rebuilt;
        rebuilt.reserve(page.commands.size() + margin_commands.size() + 4);
        rebuilt.emplace_back(canvas::SaveState{});
        std::move(page.commands.begin(), page.commands.end(), std::back_inserter(rebuilt));
        rebuilt.emplace_back(canvas::RestoreState{});
        rebuilt.emplace_back(canvas::SaveState{});
        rebuilt.insert(rebuilt.end(), margin_commands.begin(), margin_commands.end());
        rebuilt.emplace_back(canvas::RestoreState{});
        page.commands = std::move(rebuilt);
        if (index < timings.size()) {
            timings[index].command_count += margin_commands.size() + 4;
        }
    }
}

}  // namespace qm::paginate
