#include "layout/compiled_fragment_surface.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "canvas/command_walk.h"
#include "canvas/form_digest.h"
#include "layout/balanced_search.h"
#include "layout/flowable_kinds.h"
#include "layout/meta_flowable.h"
#include "layout/running_element_marker.h"
#include "trace/pagination_marks.h"

namespace qm::layout {

using canvas::pt_add;
using canvas::pt_sub;

namespace {

// How far below a CSS pixel line a top stands.
std::int64_t pixel_phase(Pt top) {
    return ((pt_to_milli(top) % canvas::kCssPixelMilli) + canvas::kCssPixelMilli) % canvas::kCssPixelMilli;
}

// The top of the em box of an upright text command; none for other commands.
std::optional<Pt> upright_text_y(const canvas::CanvasCommand& command) {
    const auto upright = [](const auto& run) {
        return run.m00 == 1.0f && run.m01 == 0.0f && run.m10 == 0.0f && run.m11 == 1.0f;
    };
    if (const auto* text = command.get_if<canvas::DrawString>()) return text->y;
    if (const auto* run = command.get_if<canvas::DrawGlyphRun>(); run && upright(*run)) return run->y;
    if (const auto* run = command.get_if<canvas::DrawSyntheticBoldGlyphRun>()) return run->y;
    return std::nullopt;
}

// A matrix that moves what follows without scaling, rotating or skewing it.
bool translates_only(const canvas::ConcatMatrix& matrix) {
    return matrix.a == 1.0f && matrix.b == 0.0f && matrix.c == 0.0f && matrix.d == 1.0f;
}

// Commands that paint the path built before them.
bool paints_path(canvas::CommandKind kind) {
    using K = canvas::CommandKind;
    return kind == K::Fill || kind == K::FillEvenOdd || kind == K::Stroke || kind == K::FillStroke ||
           kind == K::FillStrokeEvenOdd;
}

bool builds_path(canvas::CommandKind kind) {
    using K = canvas::CommandKind;
    return kind == K::MoveTo || kind == K::LineTo || kind == K::CurveTo || kind == K::ClosePath;
}

// The y coordinates a path command reaches (a curve stays within its control points).
void path_ys(const canvas::CanvasCommand& command, std::vector<Pt>& ys) {
    if (const auto* move = command.get_if<canvas::MoveTo>()) ys.push_back(move->y);
    if (const auto* line = command.get_if<canvas::LineTo>()) ys.push_back(line->y);
    if (const auto* curve = command.get_if<canvas::CurveTo>()) ys.insert(ys.end(), {curve->y1, curve->y2, curve->y});
}

// How far beyond its outline a stroke of the widest line may paint: half its width, times the
// largest miter limit at a join, and a point more for the edge pixels.
Pt stroke_reach(Pt widest_line, Pt largest_miter_limit) {
    // A stroke that sets no miter limit joins with a default of at most 10.
    const double miter = std::max(10.0, canvas::pt_to_f64(largest_miter_limit));
    const double reach = canvas::pt_to_f64(widest_line) / 2.0 * miter + 1.0;
    return canvas::pt_from_milli(static_cast<std::int64_t>(std::min(reach, 1e12) * 1000.0));
}

// How far a box's drawing reaches, as a transformed box marks it: in the drawing's own
// coordinates, which a page would read as its own and so take for overflow of its area, though
// a band shows nothing outside its clip.
bool marks_scroll_extent(const canvas::CanvasCommand& command) {
    const auto* meta = command.get_if<canvas::Meta>();
    return meta != nullptr && (meta->key == canvas::kMetaScrollableTop || meta->key == canvas::kMetaScrollableRight ||
                               meta->key == canvas::kMetaScrollableBottom);
}

// The farthest right edge that the drawing's own commands mark, and at least `width`; the
// forms' marks stand in their own coordinates.
Pt marked_right_reach(std::span<const canvas::CanvasCommand> commands, Pt width) {
    Pt reach = width;
    for (const canvas::CanvasCommand& command : commands) {
        const auto* meta = command.get_if<canvas::Meta>();
        if (meta == nullptr || meta->key != canvas::kMetaScrollableRight) continue;
        if (const std::optional<std::int64_t> right = trace::parse_marker_integer(meta->value))
            reach = canvas::pt_max(reach, canvas::pt_from_milli(*right));
    }
    return reach;
}

// Where a command draws a form, and which; none for other commands.
struct FormDraw {
    const std::string* id;
    Pt y, width, height;
};
std::optional<FormDraw> form_draw(const canvas::CanvasCommand& command) {
    const auto placed = [](const auto& draw) { return FormDraw{&draw.resource_id, draw.y, draw.width, draw.height}; };
    if (const auto* draw = command.get_if<canvas::DrawForm>()) return placed(*draw);
    if (const auto* draw = command.get_if<canvas::DrawFilteredForm>()) return placed(*draw);
    if (const auto* draw = command.get_if<canvas::DrawMaskedForm>()) return placed(*draw);
    return std::nullopt;
}

void rename_drawn_form(canvas::CanvasCommand& command, std::string id) {
    if (auto* draw = command.get_if<canvas::DrawForm>()) draw->resource_id = std::move(id);
    else if (auto* draw = command.get_if<canvas::DrawFilteredForm>()) draw->resource_id = std::move(id);
    else if (auto* draw = command.get_if<canvas::DrawMaskedForm>()) draw->resource_id = std::move(id);
}

// A form a list of commands defines and draws once, under translations alone and at its own
// size: where its definition and its draw stand, and how far down it is drawn.
struct FormDrawnOnce {
    std::size_t definition;
    std::size_t draw;
    Pt dy;
};

// The em boxes of the text commands of a drawing, the boxes of its images and the outlines of
// its paths and rectangles, on the y axis of the content it draws `top_of_drawing` below the
// canvas's top, and the forms it draws once (in the order of their definitions). What is drawn
// under a transform other than a translation is left out, as is a form drawn so or more than once.
void compile_spans(std::span<const canvas::CanvasCommand> commands, Pt top_of_drawing,
                   std::vector<CompiledTextSpan>& lines, std::vector<CompiledTextSpan>& images,
                   std::vector<CompiledPaintRun>& paints, Pt& paint_reach, std::vector<FormDrawnOnce>& forms) {
    struct State {
        Pt dy;
        // A canvas records no font size equal to the one it starts with.
        Pt size = canvas::CanvasState{}.font_size;
        bool plain = true;
        // A transform's origin moves the drawing until its inverse moves it back: what is drawn
        // between the two stands elsewhere.
        int open_origins = 0;
        bool upright() const { return plain && open_origins == 0; }
    };
    std::vector<State> saved;
    State state{pt_sub(Pt{}, top_of_drawing)};
    Pt widest_line = canvas::CanvasState{}.line_width;
    Pt largest_miter_limit;
    // The path being built since `path_from`, and the y coordinates it reaches.
    std::optional<std::size_t> path_from;
    std::vector<Pt> ys;
    // The forms defined, by id, with their one draw that moves them only, when they have one.
    struct DrawnForm {
        std::size_t definition;
        std::optional<std::size_t> draw = std::nullopt;
        Pt dy = {};
        bool readable = true;
    };
    std::unordered_map<std::string_view, DrawnForm> defined;
    for (std::size_t at = 0; at < commands.size(); ++at) {
        const canvas::CanvasCommand& command = commands[at];
        const canvas::CommandKind kind = command.kind();
        if (builds_path(kind)) {
            if (!path_from) path_from = at;
            path_ys(command, ys);
            continue;
        }
        const std::optional<std::size_t> pending_path = std::exchange(path_from, std::nullopt);
        if (pending_path && paints_path(kind) && state.upright()) {
            const auto [low, high] = std::minmax_element(ys.begin(), ys.end());
            paints.push_back(CompiledPaintRun{*pending_path, at, pt_add(state.dy, *low), pt_add(state.dy, *high)});
        }
        ys.clear();
        if (const auto* width = command.get_if<canvas::SetLineWidth>()) {
            widest_line = canvas::pt_max(widest_line, width->width);
        } else if (const auto* miter = command.get_if<canvas::SetMiterLimit>()) {
            largest_miter_limit = canvas::pt_max(largest_miter_limit, miter->limit);
        } else if (const auto* rect = command.get_if<canvas::DrawRect>(); rect && state.upright() && !pending_path) {
            // A rectangle drawn while a path is pending may paint that path too: it is kept.
            const Pt y = pt_add(state.dy, rect->y);
            const Pt y_end = pt_add(y, rect->height);
            paints.push_back(CompiledPaintRun{at, at, canvas::pt_min(y, y_end), canvas::pt_max(y, y_end)});
        } else if (command.get_if<canvas::SaveState>()) {
            saved.push_back(state);
        } else if (command.get_if<canvas::RestoreState>()) {
            if (!saved.empty()) {
                state = saved.back();
                saved.pop_back();
            }
        } else if (const auto* moved = command.get_if<canvas::Translate>()) {
            state.dy = pt_add(state.dy, moved->y);
        } else if (const auto* matrix = command.get_if<canvas::ConcatMatrix>(); matrix && translates_only(*matrix)) {
            state.dy = pt_add(state.dy, matrix->f);
        } else if (const auto* origin = command.get_if<canvas::CssTransformOrigin>()) {
            state.open_origins += origin->inverse ? -1 : 1;
        } else if (command.get_if<canvas::Scale>() || command.get_if<canvas::Rotate>() ||
                   command.get_if<canvas::ConcatMatrix>()) {
            state.plain = false;
        } else if (const auto* font = command.get_if<canvas::SetFontSize>()) {
            state.size = font->size;
        } else if (const std::optional<Pt> y = upright_text_y(command); y && state.upright() && Pt{} < state.size) {
            const Pt top = pt_add(state.dy, *y);
            lines.push_back(CompiledTextSpan{at, top, pt_add(top, state.size)});
        } else if (const auto* image = command.get_if<canvas::DrawImage>(); image && state.upright()) {
            const Pt top = pt_add(state.dy, image->y);
            images.push_back(CompiledTextSpan{at, top, pt_add(top, image->height)});
        } else if (const std::optional<canvas::FormDefinitionView> definition = canvas::form_definition(command);
                   definition) {
            const auto [form, fresh] = defined.try_emplace(definition->resource_id, DrawnForm{at});
            form->second.readable = form->second.readable && fresh;
        } else if (const std::optional<FormDraw> draw = form_draw(command)) {
            if (const auto form = defined.find(*draw->id); form != defined.end()) {
                DrawnForm& drawn = form->second;
                const canvas::FormDefinitionView definition = *canvas::form_definition(commands[drawn.definition]);
                drawn.readable = drawn.readable && !drawn.draw && state.upright() &&
                                 draw->width == definition.width && draw->height == definition.height;
                drawn.draw = at;
                drawn.dy = pt_add(state.dy, draw->y);
            }
        }
    }
    paint_reach = stroke_reach(widest_line, largest_miter_limit);
    for (const auto& [id, drawn] : defined)
        if (drawn.readable && drawn.draw) forms.push_back(FormDrawnOnce{drawn.definition, *drawn.draw, drawn.dy});
    std::sort(forms.begin(), forms.end(),
              [](const FormDrawnOnce& a, const FormDrawnOnce& b) { return a.definition < b.definition; });
}

// The lines of the forms a drawing draws once, and of those they draw once in turn, to any depth
// (read with a stack of their own: groups nest as deep as the boxes do).
std::vector<CompiledFormTree> compile_forms(std::span<const canvas::CanvasCommand> commands,
                                            const std::vector<FormDrawnOnce>& drawn) {
    struct Pending {
        std::span<const canvas::CanvasCommand> commands;
        FormDrawnOnce form;
        std::optional<std::size_t> around;
    };
    std::vector<CompiledFormTree> trees;
    std::vector<CompiledTextSpan> images;
    std::vector<CompiledPaintRun> paints;
    Pt reach;
    std::vector<FormDrawnOnce> inner;
    for (const FormDrawnOnce& outermost : drawn) {
        CompiledFormTree tree;
        std::vector<Pending> pending{{commands, outermost, std::nullopt}};
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            const std::span<const canvas::CanvasCommand> own =
                canvas::form_definition(next.commands[next.form.definition])->commands;
            CompiledFormLines form{next.form.definition, next.form.draw, {}, {}, next.around};
            inner.clear();
            compile_spans(own, pt_sub(Pt{}, next.form.dy), form.lines, images, paints, reach, inner);
            for (std::size_t at = 0; at < own.size(); ++at)
                if (marks_scroll_extent(own[at])) form.extent_marks.push_back(at);
            tree.push_back(std::move(form));
            // Taken first to last, each form's own come right after it.
            for (auto it = inner.rbegin(); it != inner.rend(); ++it)
                pending.push_back(Pending{own, *it, tree.size() - 1});
        }
        for (std::size_t at = tree.size(); at-- > 0;) {
            tree[at].end = std::max(tree[at].end, at + 1);
            if (tree[at].around) tree[*tree[at].around].end = std::max(tree[*tree[at].around].end, tree[at].end);
        }
        trees.push_back(std::move(tree));
    }
    return trees;
}

// The lines of a drawing and those of the forms it draws.
std::vector<CompiledTextSpan> with_form_lines(const std::vector<CompiledTextSpan>& lines,
                                              const std::vector<CompiledFormTree>& forms) {
    std::vector<CompiledTextSpan> all = lines;
    for (const CompiledFormTree& tree : forms)
        for (const CompiledFormLines& form : tree) all.insert(all.end(), form.lines.begin(), form.lines.end());
    return all;
}

// How far down the line of each span reaches: the lowest foot of the spans set after the same
// line mark of an outermost paragraph (the runs of a line of inline content mark their own
// paragraphs inside it); a span outside every paragraph stands alone.
std::vector<Pt> whole_line_feet(const std::vector<ParagraphLineMark>& marks, const std::vector<CompiledTextSpan>& spans) {
    std::vector<Pt> feet;
    feet.reserve(spans.size());
    for (const CompiledTextSpan& span : spans) feet.push_back(span_descent_bottom(span));
    const auto join = [&feet](std::size_t from, std::size_t to) {
        const auto first = feet.begin() + static_cast<std::ptrdiff_t>(from);
        const auto last = feet.begin() + static_cast<std::ptrdiff_t>(to);
        if (first < last) std::fill(first, last, *std::max_element(first, last));
    };
    std::optional<std::size_t> line;
    std::size_t depth = 0;
    std::size_t at = 0;
    for (const ParagraphLineMark& mark : marks) {
        while (at < spans.size() && spans[at].command < mark.before) ++at;
        if (mark.kind == ParagraphLineMark::Kind::Begin) {
            ++depth;
            continue;
        }
        if (depth != 1) {
            if (mark.kind == ParagraphLineMark::Kind::End && depth > 0) --depth;
            continue;
        }
        if (line) join(*line, at);
        line.reset();
        if (mark.kind == ParagraphLineMark::Kind::Line) line = at;
        else --depth;
    }
    if (line) join(*line, spans.size());
    return feet;
}

// The paragraphs the marks outline, each line's top that of the first text span after its mark
// (an initial letter or a shadow drawn later in the line does not move it). Paragraphs of one line
// are left out: no cut parts them.
std::vector<MarkedParagraph> marked_paragraphs(const std::vector<ParagraphLineMark>& marks,
                                               const std::vector<CompiledTextSpan>& spans, const std::vector<Pt>& feet) {
    struct Open {
        std::size_t paragraph;
        bool awaits_top = false;
    };
    std::vector<MarkedParagraph> paragraphs;
    std::vector<Open> open;
    auto span = spans.begin();
    for (const ParagraphLineMark& mark : marks) {
        for (; span != spans.end() && span->command < mark.before; ++span) {
            if (open.empty() || !open.back().awaits_top) continue;
            MarkedParagraph& paragraph = paragraphs[open.back().paragraph];
            paragraph.line_tops.push_back(span->top);
            paragraph.line_bottoms.push_back(feet[static_cast<std::size_t>(span - spans.begin())]);
            open.back().awaits_top = false;
        }
        if (mark.kind == ParagraphLineMark::Kind::Begin) {
            open.push_back(Open{paragraphs.size()});
            paragraphs.push_back(MarkedParagraph{mark.orphans, mark.widows, {}, {}});
        } else if (open.empty()) {
            continue;
        } else if (mark.kind == ParagraphLineMark::Kind::Line) {
            open.back().awaits_top = true;
        } else {
            open.pop_back();
        }
    }
    std::erase_if(paragraphs, [](const MarkedParagraph& paragraph) { return paragraph.line_tops.size() < 2; });
    // Lines in the order of their tops, each foot no higher than the one above it: one index
    // reads a line in both lists, and both stay sorted.
    for (MarkedParagraph& paragraph : paragraphs) {
        std::vector<std::pair<Pt, Pt>> lines;
        lines.reserve(paragraph.line_tops.size());
        for (std::size_t at = 0; at < paragraph.line_tops.size(); ++at)
            lines.emplace_back(paragraph.line_tops[at], paragraph.line_bottoms[at]);
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Pt lowest_foot = lines.front().second;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            lowest_foot = canvas::pt_max(lowest_foot, lines[at].second);
            paragraph.line_tops[at] = lines[at].first;
            paragraph.line_bottoms[at] = lowest_foot;
        }
    }
    return paragraphs;
}

// The role of the element a structure tag opens; none for other commands.
std::optional<std::string_view> opened_role(const canvas::CanvasCommand& command) {
    if (const auto* tag = command.get_if<canvas::BeginTag>()) return tag->role;
    if (const auto* tag = command.get_if<canvas::BeginTagActualText>()) return tag->role;
    return std::nullopt;
}

// Where the text and images met inside an open element or scope lie: in this band, in others.
struct ContentSeen {
    bool here = false;
    bool anywhere = false;
    void see(bool elsewhere) {
        anywhere = true;
        here = here || !elsewhere;
    }
    void take(const ContentSeen& inner) {
        here = here || inner.here;
        anywhere = anywhere || inner.anywhere;
    }
    bool only_elsewhere() const { return anywhere && !here; }
};

// The markers (meta commands) inside element scopes whose text and images all lie in other
// bands: they describe what those bands show, so a band leaves them to those bands.
std::vector<bool> markers_shown_elsewhere(const std::vector<const canvas::CanvasCommand*>& commands,
                                          const std::vector<bool>& content, const std::vector<bool>& elsewhere) {
    struct Open {
        std::size_t begin;
        ContentSeen content = {};
    };
    std::vector<Open> open;
    // +1 where a scope shown elsewhere begins, -1 after its end: nested ones add up.
    std::vector<int> scopes_elsewhere(commands.size() + 1, 0);
    for (std::size_t at = 0; at < commands.size(); ++at) {
        if (const auto* meta = commands[at]->get_if<canvas::Meta>()) {
            if (meta->key == kMetaDiagScopeBegin) {
                open.push_back(Open{at});
            } else if (meta->key == kMetaDiagScopeEnd && !open.empty()) {
                const Open closed = open.back();
                open.pop_back();
                if (closed.content.only_elsewhere()) {
                    ++scopes_elsewhere[closed.begin];
                    --scopes_elsewhere[at + 1];
                }
                if (!open.empty()) open.back().content.take(closed.content);
            }
        } else if (content[at] && !open.empty()) {
            open.back().content.see(elsewhere[at]);
        }
    }
    std::vector<bool> left_out(commands.size(), false);
    int depth = 0;
    for (std::size_t at = 0; at < commands.size(); ++at) {
        depth += scopes_elsewhere[at];
        left_out[at] = depth > 0 && commands[at]->get_if<canvas::Meta>() != nullptr;
    }
    return left_out;
}

// Removes the commands at the given positions (ascending) from `commands`.
void erase_at(std::vector<canvas::CanvasCommand>& commands, const std::vector<std::size_t>& positions) {
    if (positions.empty()) return;
    std::size_t write = 0;
    std::size_t next = 0;
    for (std::size_t read = 0; read < commands.size(); ++read) {
        if (next < positions.size() && positions[next] == read) {
            ++next;
            continue;
        }
        if (write != read) commands[write] = std::move(commands[read]);
        ++write;
    }
    commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(write), commands.end());
}

// The positions (ascending) of the saved states that hold nothing but state changes, from their
// save to their restore: what they held was left out of a band, and they would stay on every page.
std::vector<std::size_t> idle_saved_states(const std::vector<canvas::CanvasCommand>& commands) {
    struct Open {
        std::size_t save;
        bool holds_drawing = false;
    };
    std::vector<Open> open;
    // Idle (save, restore) pairs, none inside another.
    std::vector<std::pair<std::size_t, std::size_t>> idle;
    for (std::size_t at = 0; at < commands.size(); ++at) {
        const canvas::CommandKind kind = commands[at].kind();
        if (kind == canvas::CommandKind::SaveState) {
            open.push_back(Open{at});
        } else if (kind == canvas::CommandKind::RestoreState && !open.empty()) {
            const Open closed = open.back();
            open.pop_back();
            if (closed.holds_drawing) {
                if (!open.empty()) open.back().holds_drawing = true;
                continue;
            }
            while (!idle.empty() && idle.back().first > closed.save) idle.pop_back();
            idle.emplace_back(closed.save, at);
        } else if (!open.empty() && !only_sets_state(kind)) {
            open.back().holds_drawing = true;
        }
    }
    std::vector<std::size_t> positions;
    for (const auto& [save, restore] : idle)
        for (std::size_t at = save; at <= restore; ++at) positions.push_back(at);
    return positions;
}

// A form of `tree` as a band shows it, with the lines `elsewhere` finds and the extents marked left
// out of it and of the forms it draws, each changed one under an id of its own; none when the band
// shows it whole.
std::optional<canvas::CanvasCommand> form_shown(const CompiledFormTree& tree, const canvas::CanvasCommand& outermost,
                                                const std::function<bool(const CompiledTextSpan&)>& elsewhere) {
    std::vector<const canvas::CanvasCommand*> definitions{&outermost};
    for (std::size_t at = 1; at < tree.size(); ++at)
        definitions.push_back(
            &canvas::form_definition(*definitions[*tree[at].around])->commands[tree[at].definition]);
    std::vector<std::optional<canvas::CanvasCommand>> shown(tree.size());
    for (std::size_t at = tree.size(); at-- > 0;) {
        std::vector<std::size_t> left_out = tree[at].extent_marks;
        for (const CompiledTextSpan& line : tree[at].lines)
            if (elsewhere(line)) left_out.push_back(line.command);
        std::sort(left_out.begin(), left_out.end());
        bool changed = !left_out.empty();
        for (std::size_t inner = at + 1; inner < tree[at].end && !changed; inner = tree[inner].end)
            changed = shown[inner].has_value();
        if (!changed) continue;
        const canvas::FormDefinitionView definition = *canvas::form_definition(*definitions[at]);
        std::vector<canvas::CanvasCommand> commands(definition.commands.begin(), definition.commands.end());
        for (std::size_t inner = at + 1; inner < tree[at].end; inner = tree[inner].end) {
            if (!shown[inner]) continue;
            rename_drawn_form(commands[tree[inner].draw],
                              std::string(canvas::form_definition(*shown[inner])->resource_id));
            commands[tree[inner].definition] = std::move(*shown[inner]);
        }
        erase_at(commands, left_out);
        erase_at(commands, idle_saved_states(commands));
        std::string id = canvas::form_id_with_digest(definition.resource_id, commands);
        shown[at] = definition.isolated ? canvas::CanvasCommand(canvas::DefineIsolatedForm{
                                              std::move(id), definition.width, definition.height, std::move(commands)})
                                        : canvas::CanvasCommand(canvas::DefineForm{
                                              std::move(id), definition.width, definition.height, std::move(commands)});
    }
    return std::move(shown.front());
}

// What a band does with the tags of an element whose text all lies in other bands.
enum class ElsewhereTags : std::uint8_t { Kept, Dropped, Artifact };

// The elements whose text and images all lie in other bands (a paragraph or a figure of a tall
// cell or of a tall line shown on another page), marked at their begin and their end. Inside
// another element's marked content their tags are dropped and what else they draw stays in the
// marked content around them; the outermost of any others is an artifact in this band (its
// drawing lies outside the band's clip), so that it stands only where its content is.
std::vector<ElsewhereTags> elements_shown_elsewhere(const std::vector<const canvas::CanvasCommand*>& commands,
                                                    const std::vector<bool>& content,
                                                    const std::vector<bool>& elsewhere) {
    struct Open {
        std::size_t begin;
        bool marked;         // it, or an element around it, has marked content
        bool inside_marked;  // an element around it has marked content
        ContentSeen content = {};
        // The (begin, end) of its elements shown elsewhere: artifacts if it shows content here.
        std::vector<std::pair<std::size_t, std::size_t>> kids_elsewhere = {};
    };
    std::vector<Open> open;
    std::vector<ElsewhereTags> left_out(commands.size(), ElsewhereTags::Kept);
    const auto mark = [&](std::size_t begin, std::size_t end, ElsewhereTags tags) {
        left_out[begin] = left_out[end] = tags;
    };
    for (std::size_t at = 0; at < commands.size(); ++at) {
        const canvas::CanvasCommand& command = *commands[at];
        const bool inside_marked = !open.empty() && open.back().marked;
        if (const auto* tag = command.get_if<canvas::BeginTag>()) {
            open.push_back(Open{at, inside_marked || !tag->group_only, inside_marked});
        } else if (command.get_if<canvas::BeginTagActualText>()) {
            open.push_back(Open{at, true, inside_marked});
        } else if (command.get_if<canvas::EndTag>() && !open.empty()) {
            const Open closed = std::move(open.back());
            open.pop_back();
            if (closed.content.here) {
                for (const auto& [begin, end] : closed.kids_elsewhere) mark(begin, end, ElsewhereTags::Artifact);
            } else if (closed.content.anywhere && closed.inside_marked) {
                mark(closed.begin, at, ElsewhereTags::Dropped);
            } else if (closed.content.anywhere && open.empty()) {
                mark(closed.begin, at, ElsewhereTags::Artifact);
            } else if (closed.content.anywhere) {
                open.back().kids_elsewhere.emplace_back(closed.begin, at);
            }
            if (!open.empty()) open.back().content.take(closed.content);
        } else if (content[at] && !open.empty()) {
            open.back().content.see(elsewhere[at]);
        }
    }
    return left_out;
}

}  // namespace

// The band a section of a table's element belongs to: its header rows stand at the top, its
// footer rows at the bottom, its body rows in the window; rows that do not repeat are in the window.
CompiledFragmentSurfaceFlowable::BandPart CompiledFragmentSurfaceFlowable::section_part(std::string_view role) const {
    if (role == "THead" && bands_.head > Pt{}) return BandPart::Head;
    if (role == "TFoot" && bands_.tail > Pt{}) return BandPart::Tail;
    return BandPart::Window;
}

CompiledFragmentSurfaceFlowable CompiledFragmentSurfaceFlowable::make(FlowableBox content, Pt width, Pt full_height,
                                                                     std::string label, bool tagged,
                                                                     const BreakHints& break_hints,
                                                                     RepeatedBands bands) {
    QM_VERIFY(content != nullptr);
    CompiledFragmentSurfaceFlowable surface;
    surface.break_hints_ = break_hints;
    surface.content_ = std::move(content);
    surface.label_ = std::make_shared<const std::string>(std::move(label));
    surface.compiled_ = std::make_shared<Drawings>();
    surface.width_ = width;
    surface.full_height_ = full_height;
    surface.bands_ = bands;
    surface.fragment_offset_ = bands.head;
    surface.fragment_height_ = pt_sub(pt_sub(full_height, bands.head), bands.tail);
    surface.tagged_ = tagged;
    return surface;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::fragment(Pt height, Pt offset,
                                                                                           BreakHints hints) const {
    auto copy = std::unique_ptr<CompiledFragmentSurfaceFlowable>(new CompiledFragmentSurfaceFlowable());
    copy->break_hints_ = hints;
    copy->content_ = content_;
    copy->label_ = label_;
    copy->compiled_ = compiled_;
    copy->joins_ = joins_;
    copy->width_ = width_;
    copy->full_height_ = full_height_;
    copy->fragment_height_ = height;
    copy->fragment_offset_ = offset;
    copy->bands_ = bands_;
    copy->trimmed_bottom_ = trimmed_bottom_;
    copy->shows_head_ = shows_head_;
    copy->shows_tail_ = shows_tail_;
    copy->tagged_ = tagged_;
    copy->first_fragment_ = first_fragment_;
    copy->last_fragment_ = last_fragment_;
    copy->last_phase_ = last_phase_;
    copy->cut_fills_room_ = cut_fills_room_;
    copy->keeps_orphans_and_widows_ = keeps_orphans_and_widows_;
    copy->cut_room_ = cut_room_;
    copy->lines_shown_before_ = lines_shown_before_;
    copy->lines_shown_after_ = lines_shown_after_;
    return copy;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::showing_bands(bool head,
                                                                                                bool tail) const {
    auto copy = fragment(fragment_height_, fragment_offset_, break_hints_);
    copy->shows_head_ = head;
    copy->shows_tail_ = tail;
    return copy;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::window_trimmed(Pt top,
                                                                                                 Pt bottom) const {
    const Pt height = pt_sub(pt_sub(fragment_height_, top), bottom);
    const Pt offset = pt_add(fragment_offset_, top);
    if (offset < Pt{} || bottom < Pt{} || !(height > Pt{}))
        return fragment(fragment_height_, fragment_offset_, break_hints_);
    auto copy = fragment(height, offset, break_hints_);
    copy->trimmed_bottom_ = pt_add(trimmed_bottom_, bottom);
    return copy;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::filling_cut_room() const {
    auto copy = fragment(fragment_height_, fragment_offset_, break_hints_);
    copy->cut_fills_room_ = true;
    return copy;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::ending_on_grid_at(Pt top) const {
    auto copy = fragment(fragment_height_, fragment_offset_, break_hints_);
    copy->last_phase_ = pixel_phase(pt_sub(pt_add(top, shown_head()), fragment_offset_));
    return copy;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::keeping_orphans_and_widows() const {
    auto copy = fragment(fragment_height_, fragment_offset_, break_hints_);
    copy->keeps_orphans_and_widows_ = true;
    return copy;
}

std::unique_ptr<CompiledFragmentSurfaceFlowable> CompiledFragmentSurfaceFlowable::cutting_at_joins(
    std::vector<Pt> joins) const {
    auto copy = fragment(fragment_height_, fragment_offset_, break_hints_);
    copy->joins_ = std::make_shared<const std::vector<Pt>>(std::move(joins));
    return copy;
}

FlowableBox CompiledFragmentSurfaceFlowable::clone_box() const {
    return fragment(fragment_height_, fragment_offset_, break_hints_);
}

std::string_view CompiledFragmentSurfaceFlowable::type_name() const {
    return flowable_type_name(FlowableKind::CompiledFragmentSurface);
}

WrapSize CompiledFragmentSurfaceFlowable::wrap(Pt, Pt) const {
    return WrapSize{width_, canvas::pt_max(pt_add(pt_add(shown_head(), fragment_height_), shown_tail()), cut_room_)};
}

SplitResult CompiledFragmentSurfaceFlowable::split(Pt, Pt avail_h) const { return cut_window(avail_h, true); }

SplitResult CompiledFragmentSurfaceFlowable::split_between_lines(Pt avail_h) const { return cut_window(avail_h, false); }

SplitResult CompiledFragmentSurfaceFlowable::cut_window(Pt avail_h, bool through_lines) const {
    const Pt room = pt_sub(pt_sub(avail_h, shown_head()), shown_tail());
    // A cut of less than one milli-point would hand back the whole window and never progress.
    if (canvas::pt_to_milli(room) <= 0 || room >= fragment_height_) return std::nullopt;
    const Pt cut = pt_add(fragment_offset_, room);
    // A cut that leaves the window no whole text line where the room holds one is no cut between
    // lines: the window would show only what stands above its first line. Lines of cells side by
    // side on grids that never leave a gap together push a cut up so far.
    const WindowStart window = window_start();
    const auto holds_line = [&](Pt end) { return line_cuts().holds_line(window, end); };
    const bool room_holds_line = holds_line(cut);
    const auto leaves_no_line = [&](Pt end) { return end <= fragment_offset_ || (room_holds_line && !holds_line(end)); };
    // A join crossed by a line that starts above the window leaves it nothing: the room decides.
    const Pt target = cut_target(cut, avail_h);
    const Pt at_target = target < cut ? line_cuts().cut_between_lines(target) : cut;
    const bool at_join = target < cut && !leaves_no_line(at_target);
    Pt window_end = at_join ? at_target : line_cuts().cut_between_lines(cut);
    // Where no cut common to the cells side by side falls at their lines by the room's end (their
    // lines leave no gap together, or the gap pushes a whole line of one of them over too), each
    // is cut at its own last line above that end that keeps its paragraphs' orphans and widows:
    // the first part runs to the end, the rest starts with the highest line it moves on, and
    // every line is shown once.
    const Compiled& drawing = compiled();
    const LineCutIndex& whole_lines = drawing.whole_line_cuts;
    if (!at_join && room_holds_line &&
        (leaves_no_line(window_end) || whole_lines.holds_line_with_descent(window_end, cut))) {
        const Pt parted = drawing.paragraphs.parting_keeping_orphans_and_widows(window, cut);
        // Images go with the lines, to the part their foot stands in.
        const Pt rest_start = canvas::pt_min(whole_lines.cut_above_crossed_lines(parted),
                                             drawing.image_cuts.cut_above_crossed_boxes(parted));
        if (fragment_offset_ < rest_start && whole_lines.holds_line_with_descent(window, parted))
            return cut_pieces(cut, rest_start, parted, avail_h);
    }
    if (leaves_no_line(window_end)) {
        if (!through_lines) return std::nullopt;
        // Through the lines beside those the room's end would halve, which show whole on the next
        // fragment; through those too where the room holds no line above them.
        window_end = line_cuts().cut_above_crossed_lines(cut);
        if (leaves_no_line(window_end)) window_end = fragment_offset_;
    }
    // Further up where a paragraph it parts would keep fewer lines than its orphans or widows (a
    // drawing that marks none keeps the cut).
    if (const Pt kept = cut_keeping_paragraph_lines(window_end); !leaves_no_line(kept)) {
        window_end = kept;
    } else if (!through_lines) {
        return std::nullopt;
    }
    // A line taller than the whole window is cut where the window ends.
    const Pt end = window_end > fragment_offset_ ? window_end : cut;
    return cut_pieces(end, end, std::nullopt, avail_h);
}

SplitResult CompiledFragmentSurfaceFlowable::cut_pieces(Pt first_end, Pt rest_start, std::optional<Pt> parted_at,
                                                        Pt avail_h) const {
    const Pt height = pt_sub(first_end, fragment_offset_);
    const Pt remaining = pt_sub(pt_add(fragment_offset_, fragment_height_), rest_start);
    if (remaining <= Pt{}) return std::nullopt;

    BreakHints first_hints = break_hints_;
    first_hints.break_before = BreakValue::Auto;
    first_hints.break_after = BreakValue::Auto;
    BreakHints rest_hints = break_hints_;
    rest_hints.break_before = BreakValue::Auto;
    std::unique_ptr<CompiledFragmentSurfaceFlowable> rest = fragment(remaining, rest_start, rest_hints);
    rest->shows_head_ = rest->shows_tail_ = true;
    rest->first_fragment_ = false;
    rest->cut_room_ = Pt{};
    std::unique_ptr<CompiledFragmentSurfaceFlowable> first = fragment(height, fragment_offset_, first_hints);
    first->last_fragment_ = false;
    first->cut_room_ = cut_fills_room_ ? avail_h : Pt{};
    if (parted_at) {
        first->lines_shown_after_ = lines_shown_after_ ? canvas::pt_min(*lines_shown_after_, *parted_at) : *parted_at;
        rest->lines_shown_before_ = lines_shown_before_ ? canvas::pt_max(*lines_shown_before_, *parted_at) : *parted_at;
    }
    return SplitPair{std::move(first), std::move(rest)};
}

Pt CompiledFragmentSurfaceFlowable::cut_keeping_paragraph_lines(Pt cut) const {
    const Compiled& drawing = compiled();
    // Moved up to a line's top for one paragraph, the cut may pass through a line beside it or
    // part another.
    Pt chosen = cut;
    while (chosen > fragment_offset_) {
        const Pt kept = drawing.paragraphs.cut_keeping_orphans_and_widows(window_start(), chosen);
        if (kept == chosen) break;
        chosen = drawing.line_cuts.cut_clear_of_em_boxes(kept);
    }
    return chosen;
}

Pt CompiledFragmentSurfaceFlowable::cut_target(Pt cut, Pt avail_h) const {
    if (!joins_) return cut;
    const auto after = std::upper_bound(joins_->begin(), joins_->end(), cut);
    if (after == joins_->begin() || *(after - 1) <= fragment_offset_) return cut;
    // A part taller than a page is cut through wherever it starts: it is not moved on for that.
    const Pt next = after != joins_->end() ? *after : pt_sub(full_height_, bands_.tail);
    const Pt page = pt_sub(pt_sub(tallest_page().value_or(avail_h), bands_.head), bands_.tail);
    return pt_sub(next, *(after - 1)) <= page ? *(after - 1) : cut;
}

std::vector<FootnoteEntry> CompiledFragmentSurfaceFlowable::footnotes() const {
    // Under repeated header or footer rows the cut that leaves room for the notes is not made
    // yet, so such a row's notes are left out rather than cut into pages of bands alone.
    if (bands_.head > Pt{} || bands_.tail > Pt{}) return {};
    if (pt_add(pt_add(fragment_offset_, fragment_height_), trimmed_bottom_) < full_height_) return {};
    return content_->footnotes();
}

bool CompiledFragmentSurfaceFlowable::shown_elsewhere(Pt foot) const {
    return (lines_shown_before_ && foot <= *lines_shown_before_) || (lines_shown_after_ && *lines_shown_after_ < foot);
}

const LineCutIndex& CompiledFragmentSurfaceFlowable::line_cuts() const { return compiled().line_cuts; }

// A table's own elements are left out: the writer makes its parts one table by their table
// records. A tag already cut with its element keeps that element's key.
void CompiledFragmentSurfaceFlowable::key_tags(std::vector<canvas::CanvasCommand>& commands) const {
    const auto keyed = [](const canvas::CanvasCommand& command) {
        const auto* tag = command.get_if<canvas::BeginTag>();
        return tag != nullptr && !tag->table_semantics && !tag->fragment_key;
    };
    std::size_t count = 0;
    canvas::visit_commands_deep(commands, [&](const canvas::CanvasCommand& command) { count += keyed(command); });
    if (count == 0) return;
    std::uint64_t key = 0;
    {
        const std::lock_guard<std::mutex> lock(compiled_->mutex);
        // A drawing on another grid with other tags names other elements.
        auto [found, made] = compiled_->first_tag_keys.try_emplace(count, 0);
        if (made) found->second = new_fragment_keys(count);
        key = found->second;
    }
    canvas::change_commands_deep(commands, [&](canvas::CanvasCommand& command) {
        if (keyed(command)) command.get<canvas::BeginTag>().fragment_key = key++;
    });
}

const CompiledFragmentSurfaceFlowable::Compiled& CompiledFragmentSurfaceFlowable::compiled(std::int64_t phase,
                                                                                          bool word_spaces) const {
    Compiled* drawing = &compiled_->own_grid;
    if (phase != 0 || word_spaces) {
        const std::lock_guard<std::mutex> lock(compiled_->mutex);
        std::unique_ptr<Compiled>& slot = compiled_->by_phase[{phase, word_spaces}];
        if (!slot) slot = std::make_unique<Compiled>();
        drawing = slot.get();
    }
    // One caller draws the content; any other waits for it. A draw that fails leaves the cell
    // empty, and the next draw tries again.
    std::call_once(drawing->once, [this, drawing, word_spaces, top = canvas::pt_from_milli(phase)] {
        Canvas canvas = canvas::canvas_new(width_, pt_add(full_height_, top));
        if (word_spaces) canvas::canvas_draw_word_spaces(canvas);
        // Each band keeps the markers and tags of the content it shows.
        canvas::canvas_paint_in_document_order(canvas);
        if (keeps_orphans_and_widows_) canvas::canvas_mark_paragraph_lines(canvas);
        content_->draw(canvas, Pt{}, top, width_, full_height_);
        canvas::Document document = canvas::canvas_finish(std::move(canvas));
        if (!document.pages.empty()) drawing->commands = std::move(document.pages.front().commands);
        key_tags(drawing->commands);
        drawing->reach_right = marked_right_reach(drawing->commands, width_);
        const std::vector<ParagraphLineMark> marks = take_paragraph_line_marks(drawing->commands);
        std::vector<FormDrawnOnce> drawn;
        compile_spans(drawing->commands, top, drawing->line_spans, drawing->image_boxes, drawing->paint_runs,
                      drawing->paint_reach, drawn);
        drawing->forms = compile_forms(drawing->commands, drawn);
        drawing->skips = BandSkipIndex(drawing->commands, drawing->line_spans, drawing->image_boxes,
                                       drawing->paint_runs, drawing->paint_reach);
        drawing->image_cuts = BoxCutIndex(drawing->image_boxes);
        drawing->line_feet = whole_line_feet(marks, drawing->line_spans);
        if (drawing->forms.empty()) {
            drawing->line_cuts = LineCutIndex(drawing->line_spans);
            drawing->whole_line_cuts = LineCutIndex(drawing->line_spans, drawing->line_feet);
        } else {
            const std::vector<CompiledTextSpan> all = with_form_lines(drawing->line_spans, drawing->forms);
            std::vector<Pt> feet = drawing->line_feet;
            for (std::size_t at = feet.size(); at < all.size(); ++at) feet.push_back(span_descent_bottom(all[at]));
            drawing->line_cuts = LineCutIndex(all);
            drawing->whole_line_cuts = LineCutIndex(all, feet);
        }
        drawing->paragraphs = MarkedParagraphs(marked_paragraphs(marks, drawing->line_spans, drawing->line_feet));
    });
    return *drawing;
}

std::vector<canvas::CanvasCommand> CompiledFragmentSurfaceFlowable::band_commands(const Compiled& form, Pt from, Pt to,
                                                                                 BandPart part, bool repeated,
                                                                                 bool page_records_tags) const {
    // A line belongs to the band that holds the middle of its em box: the box may start above
    // its line (a face whose ascent passes the em), so above the band of the row it is set in.
    // The first and the last band also hold what lies beyond the content's edges. An image is
    // drawn in every band it reaches, but stands in the structure of the band of its middle.
    BandSpan band{from, to, Pt{} < from, to < full_height_, BandSpan::Tags::Ignored};
    if (!repeated && page_records_tags) band.tags = tagged_ ? BandSpan::Tags::Dropped : BandSpan::Tags::Kept;
    const bool window = part == BandPart::Window;
    const auto middle_in_other_band = [&](const CompiledTextSpan& span) {
        const Pt middle = span_middle(span);
        return (band.above && middle < from) || (band.below && to <= middle);
    };
    const auto in_other_band = [&](const CompiledTextSpan& span) {
        return middle_in_other_band(span) || (window && shown_elsewhere(span_descent_bottom(span)));
    };
    // Paint that cannot reach the band's clip, kept only in the bands where it shows: each page
    // carrying every stroke and fill of the whole content grows with the content, not the page.
    const auto misses = [&](const CompiledPaintRun& run) {
        return (band.above && pt_add(run.bottom, form.paint_reach) < from) ||
               (band.below && to < pt_sub(run.top, form.paint_reach));
    };
    // The band reads the pieces of the drawing it keeps nothing of as one of their lines at most.
    const std::vector<std::size_t> read = form.skips.commands_to_read(band);
    std::vector<const canvas::CanvasCommand*> commands;
    commands.reserve(read.size());
    for (const std::size_t index : read) commands.push_back(&form.commands[index]);
    std::vector<bool> outside(read.size(), false);
    std::vector<bool> content(read.size(), false);
    std::vector<bool> content_elsewhere(read.size(), false);
    // The line, image or paint of each command read, found on from the last: positions ascend.
    auto line = form.line_spans.begin();
    auto image = form.image_boxes.begin();
    auto paint = form.paint_runs.begin();
    const auto before = [](const CompiledTextSpan& span, std::size_t index) { return span.command < index; };
    for (std::size_t at = 0; at < read.size(); ++at) {
        const std::size_t index = read[at];
        line = std::lower_bound(line, form.line_spans.end(), index, before);
        image = std::lower_bound(image, form.image_boxes.end(), index, before);
        paint = std::lower_bound(paint, form.paint_runs.end(), index,
                                 [](const CompiledPaintRun& run, std::size_t i) { return run.last < i; });
        if (line != form.line_spans.end() && line->command == index) {
            content[at] = true;
            const Pt foot = form.line_feet[static_cast<std::size_t>(line - form.line_spans.begin())];
            outside[at] = content_elsewhere[at] = middle_in_other_band(*line) || (window && shown_elsewhere(foot));
        } else if (image != form.image_boxes.end() && image->command == index) {
            content[at] = true;
            outside[at] = window && shown_elsewhere(image->baseline);
            content_elsewhere[at] = outside[at] || middle_in_other_band(*image);
        } else if (paint != form.paint_runs.end() && paint->first <= index) {
            outside[at] = misses(*paint);
        }
    }
    const std::vector<bool> markers_elsewhere = markers_shown_elsewhere(commands, content, content_elsewhere);
    const bool structured = tagged_ && page_records_tags;
    const std::vector<ElsewhereTags> elsewhere = structured
                                                     ? elements_shown_elsewhere(commands, content, content_elsewhere)
                                                     : std::vector<ElsewhereTags>{};
    // Elements open around a command, and the depth of the section drawn as an artifact here.
    std::size_t depth = 0;
    std::optional<std::size_t> hidden_at;
    std::vector<canvas::CanvasCommand> kept;
    std::uint32_t next_mcid = 0;
    // The artifacts this band opens for what it does not show, whether anything inside them
    // paints here and where the tags inside them are (the writer reads no tags in an artifact).
    // One that paints nothing is left out with its tags, or a band would hold an artifact for
    // every element of the whole content that other bands show.
    struct OpenArtifact {
        std::size_t at;
        bool paints = false;
        std::vector<std::size_t> tags = {};
    };
    std::vector<OpenArtifact> artifacts;
    std::vector<std::size_t> empty_artifacts;
    const auto open_artifact = [&] {
        artifacts.push_back(OpenArtifact{kept.size()});
        kept.emplace_back(canvas::BeginArtifact{});
    };
    const auto close_artifact = [&] {
        QM_VERIFY(!artifacts.empty());
        const OpenArtifact artifact = artifacts.back();
        artifacts.pop_back();
        if (!artifact.paints) {
            empty_artifacts.push_back(artifact.at);
            empty_artifacts.insert(empty_artifacts.end(), artifact.tags.begin(), artifact.tags.end());
            return;
        }
        if (!artifacts.empty()) artifacts.back().paints = true;
        kept.emplace_back(canvas::EndMarkedContent{});
    };
    // A form whose lines the drawing reads holds those of this band alone, under an id of its own
    // that its draw takes: drawn whole on every page, its text would be extracted from each.
    std::unordered_map<std::size_t, std::string> renamed_draws;
    const auto band_form = [&](std::size_t index, const canvas::CanvasCommand& command) {
        if (const auto renamed = renamed_draws.find(index); renamed != renamed_draws.end()) {
            canvas::CanvasCommand draw = command;
            rename_drawn_form(draw, renamed->second);
            return draw;
        }
        const auto tree = std::lower_bound(
            form.forms.begin(), form.forms.end(), index,
            [](const CompiledFormTree& tree, std::size_t i) { return tree.front().definition < i; });
        if (tree == form.forms.end() || tree->front().definition != index) return command;
        std::optional<canvas::CanvasCommand> shown = form_shown(*tree, command, in_other_band);
        if (!shown) return command;
        renamed_draws.emplace(tree->front().draw, canvas::form_definition(*shown)->resource_id);
        return std::move(*shown);
    };
    for (std::size_t at = 0; at < commands.size(); ++at) {
        const canvas::CanvasCommand& command = *commands[at];
        if (outside[at] || markers_elsewhere[at] || marks_scroll_extent(command)) continue;
        const ElsewhereTags tags_here = structured ? elsewhere[at] : ElsewhereTags::Kept;
        if (tags_here == ElsewhereTags::Dropped) continue;
        const std::optional<std::string_view> opened = opened_role(command);
        const bool closes = command.get_if<canvas::EndTag>() != nullptr;
        // A band that only repeats is an artifact: its structure elements stand where it is first
        // shown. A page that records no structure holds no tags in its forms either.
        if ((repeated || !page_records_tags) && (opened || closes)) continue;
        if (structured && opened) {
            ++depth;
            // A section of the outermost element (the table's) that another band shows.
            const bool hides = depth == 2 && !hidden_at && section_part(*opened) != part;
            if (hides) hidden_at = depth;
            if (hides || tags_here == ElsewhereTags::Artifact) {
                open_artifact();
                continue;
            }
        } else if (structured && closes && depth > 0) {
            const bool hidden_ends = hidden_at == depth;
            --depth;
            if (hidden_ends) hidden_at.reset();
            if (hidden_ends || tags_here == ElsewhereTags::Artifact) {
                close_artifact();
                continue;
            }
        }
        if (!artifacts.empty() && (canvas::is_text_command(command.kind()) || canvas::is_painting_command(command.kind())))
            artifacts.back().paints = true;
        if (!artifacts.empty() && (opened || closes)) artifacts.back().tags.push_back(kept.size());
        kept.push_back(band_form(read[at], command));
        // Each form numbers its own marked content from 0: with the whole drawing's numbers every
        // page's entry of the parent tree would be as long as the whole content.
        if (auto* tag = kept.back().get_if<canvas::BeginTag>(); tag && tag->mcid) tag->mcid = next_mcid++;
        if (auto* tag = kept.back().get_if<canvas::BeginTagActualText>()) tag->mcid = next_mcid++;
    }
    std::sort(empty_artifacts.begin(), empty_artifacts.end());
    erase_at(kept, empty_artifacts);
    erase_at(kept, idle_saved_states(kept));
    return kept;
}

void CompiledFragmentSurfaceFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    // Drawn once in document order, its bands paint with the lines of the stacking context, as a
    // table does.
    const canvas::InlineContentGuard inline_content(canvas);
    // One band of the content shown through its own clip.
    struct Band {
        Pt from;
        Pt height;
        BandPart part;
        bool repeated;
        std::string form_id;
    };
    const Pt tail_from = pt_sub(full_height_, bands_.tail);
    const Pt window_end = pt_add(fragment_offset_, fragment_height_);
    std::vector<Band> bands;
    if (shown_head() > Pt{})
        bands.push_back(Band{Pt{}, bands_.head, BandPart::Head, bands_.head < fragment_offset_, {}});
    bands.push_back(Band{fragment_offset_, fragment_height_, BandPart::Window, false, {}});
    if (shown_tail() > Pt{})
        bands.push_back(Band{tail_from, bands_.tail, BandPart::Tail, window_end < tail_from, {}});
    // The content's top on the page, and how far below a CSS pixel line of the page it stands.
    const Pt content_top = pt_sub(pt_add(y, shown_head()), fragment_offset_);
    const std::int64_t phase = first_fragment_ ? pixel_phase(content_top) : last_fragment_ ? last_phase_ : 0;
    const Compiled& drawing = compiled(phase, canvas.draws_word_spaces());
    const Pt drawing_top = canvas::pt_from_milli(phase);
    const Pt drawing_height = pt_add(full_height_, drawing_top);
    const Pt shown_width = drawing.reach_right;
    // Each form holds only the lines of its band: text clipped away would still be
    // read out and extracted from every page the surface runs over.
    for (Band& band : bands) {
        std::vector<canvas::CanvasCommand> commands =
            band_commands(drawing, band.from, pt_add(band.from, band.height), band.part, band.repeated,
                          canvas.records_structure_tags());
        // The page's margin boxes read the named strings its own commands set, not a form's.
        if (!band.repeated) {
            for (const canvas::CanvasCommand& command : commands) {
                const auto* meta = command.get_if<canvas::Meta>();
                if (meta != nullptr && std::string_view(meta->key).starts_with(kMetaNamedStringPrefix))
                    canvas::canvas_meta(canvas, meta->key, meta->value);
            }
        }
        band.form_id = canvas::form_id_with_digest(*label_, commands);
        canvas::canvas_define_form(canvas, band.form_id, shown_width, drawing_height, std::move(commands));
    }
    // Content reaching past the width is shown there, as it would be uncut, and its page is
    // shrunk to hold it.
    if (width_ < shown_width) canvas::canvas_mark_scrollable_right(canvas, pt_add(x, shown_width));
    Pt top = y;
    for (const Band& band : bands) {
        const bool artifact = band.repeated && tagged_;
        if (artifact) canvas::canvas_begin_artifact(canvas, std::nullopt);
        canvas::canvas_save_state(canvas);
        canvas::canvas_clip_rect(canvas, x, top, shown_width, band.height);
        canvas::canvas_draw_form(canvas, x, pt_sub(pt_sub(top, band.from), drawing_top), shown_width, drawing_height,
                                 band.form_id);
        canvas::canvas_restore_state(canvas);
        if (artifact) canvas::canvas_end_marked_content(canvas);
        top = pt_add(top, band.height);
    }
}

}  // namespace qm::layout
