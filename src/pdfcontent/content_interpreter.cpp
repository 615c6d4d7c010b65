#include "pdfcontent/content_interpreter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"
#include "fonts/bare_cff.h"
#include "fonts/cmap.h"
#include "fonts/sfnt.h"
#include "pdfread/content_operations.h"
#include "pdfread/filters.h"
#include "pdfread/resolve.h"
#include "pdfcontent/images.h"
#include "pdfcontent/shadings.h"
#include "pdfcontent/soft_mask_transfer.h"
#include "pdfcontent/values.h"

namespace qm::pdfcontent {

using canvas::CanvasCommand;
using canvas::Pt;
using canvas::pt_from_f32;
using pdfread::PdfArray;
using pdfread::PdfDictionary;
using pdfread::PdfObject;
using pdfread::PdfObjectId;

PdfRasterError pdf_raster_error(std::string_view text) {
    return {raster::RasterError{raster::RasterError::Kind::InvalidConfiguration, "pdf raster error: " + std::string(text)}};
}

PdfRasterError pdf_raster_read_error(const pdfread::PdfReadError& error) { return pdf_raster_error(error.display()); }

PdfClipNode::~PdfClipNode() {
    std::shared_ptr<const PdfClipNode> next = std::move(parent);
    while (next && next.use_count() == 1) next = std::exchange(next->parent, nullptr);
}

PdfColorSpaceRef device_color_space(DeviceColorKind kind) {
    static const std::array<PdfColorSpaceRef, 3> spaces{std::make_shared<const PdfColorSpace>(PdfColorSpace{DeviceColorKind::Gray}),
                                                        std::make_shared<const PdfColorSpace>(PdfColorSpace{DeviceColorKind::Rgb}),
                                                        std::make_shared<const PdfColorSpace>(PdfColorSpace{DeviceColorKind::Cmyk})};
    return spaces[static_cast<std::size_t>(kind)];
}

PdfMatrix pdf_matrix_multiply(const PdfMatrix& m, const PdfMatrix& n) {
    const auto mul = [](double x, double y) { return x * y; };
    return {static_cast<float>(mul(m[0], n[0]) + mul(m[1], n[2])),
            static_cast<float>(mul(m[0], n[1]) + mul(m[1], n[3])),
            static_cast<float>(mul(m[2], n[0]) + mul(m[3], n[2])),
            static_cast<float>(mul(m[2], n[1]) + mul(m[3], n[3])),
            static_cast<float>(mul(m[4], n[0]) + mul(m[5], n[2]) + n[4]),
            static_cast<float>(mul(m[4], n[1]) + mul(m[5], n[3]) + n[5])};
}

namespace {

template <typename T>
Err<PdfRasterError> raster_err(T error) {
    return make_err(std::move(error));
}

std::string object_id_text(PdfObjectId id) { return std::to_string(id.number) + "-" + std::to_string(id.generation); }
// The object as messages name it: "6 0".
std::string object_number_text(PdfObjectId id) { return std::to_string(id.number) + " " + std::to_string(id.generation); }

// A value that must be finite and positive, else 0.
float positive_or_zero(float v) { return (std::isfinite(v) && v > 0) ? v : 0.0f; }

float opacity_unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

std::optional<float> operand_f32(const std::vector<PdfObject>& operands, std::size_t index) {
    if (index >= operands.size()) return std::nullopt;
    return pdfread::pdf_operand_to_f32(operands[index]);
}

// The first n operands as numbers; nothing when one is missing or not a number.
template <std::size_t N>
std::optional<std::array<float, N>> operands_f32(const std::vector<PdfObject>& operands) {
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto v = operand_f32(operands, i);
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

// The Matrix of a form or pattern; the identity when it is not six numbers.
PdfMatrix matrix_entry(const pdfread::PdfDocument& document, const PdfDictionary& dict) {
    const PdfObject* value = pdfread::dictionary_get(dict, "Matrix");
    return (value ? pdf_leading_numbers<6>(document, *value) : std::nullopt).value_or(kIdentityMatrix);
}

// For a transparency group form, whether it is isolated and whether it knocks out (its I and K
// entries); nothing for any other form.
std::optional<raster::GroupCompositing> transparency_group(const pdfread::PdfDocument& document, const PdfDictionary& form) {
    const PdfObject* group = pdfread::resolved_entry(document.objects, form, "Group");
    const PdfDictionary* dict = group ? group->as_dictionary() : nullptr;
    const PdfObject* kind = dict ? pdfread::resolved_entry(document.objects, *dict, "S") : nullptr;
    const pdfread::PdfName* kind_name = kind ? kind->as_name() : nullptr;
    if (kind_name == nullptr || kind_name->bytes != "Transparency") return std::nullopt;
    const auto flag = [&](std::string_view key) {
        const PdfObject* value = pdfread::resolved_entry(document.objects, *dict, key);
        return value != nullptr && value->as_bool() != nullptr && *value->as_bool();
    };
    return raster::GroupCompositing{flag("I"), flag("K")};
}

// The area scale of the ctm: how user-space lengths grow on the page.
float length_scale(const PdfMatrix& m) {
    const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
    const auto s = static_cast<float>(std::sqrt(std::fabs(det)));
    return std::isfinite(s) ? s : 0.0f;
}


// A BM name, or the first known one of an array; Compatible and unknown names are Normal.
canvas::BlendMode pdf_blend_mode(const PdfObject& value) {
    const auto known = [](const PdfObject& item) -> std::optional<canvas::BlendMode> {
        const pdfread::PdfName* name = item.as_name();
        if (name == nullptr) return std::nullopt;
        for (std::uint8_t i = 0; i < canvas::kPdfBlendModeCount; ++i) {
            if (canvas::kBlendModeNames[i] == name->bytes) return static_cast<canvas::BlendMode>(i);
        }
        return std::nullopt;
    };
    if (const PdfArray* array = value.as_array()) {
        for (const PdfObject& item : *array) {
            if (auto mode = known(item)) return *mode;
        }
    }
    return known(value).value_or(canvas::BlendMode::Normal);
}

// Mode 7 draws nothing either, but its outlines still reach the clip.
bool invisible(std::uint8_t render_mode) { return render_mode == 3; }

bool clips_text(std::uint8_t render_mode) { return render_mode >= 4; }

bool fills_text(std::uint8_t render_mode) { return render_mode % 2 == 0; }

bool strokes_text(std::uint8_t render_mode) { return render_mode % 4 == 1 || render_mode % 4 == 2; }

// The rendering mode that fills, strokes and clips as asked.
std::uint8_t text_mode(bool fills, bool strokes, bool clips) {
    const std::uint8_t paints = fills && strokes ? 2 : fills ? 0 : strokes ? 1 : 3;
    return clips ? paints + 4 : paints;
}

std::optional<std::string> name_operand(const std::vector<PdfObject>& operands) {
    if (operands.empty()) return std::nullopt;
    const pdfread::PdfName* name = operands[0].as_name();
    if (name == nullptr) return std::nullopt;
    return lossy_utf8(name->bytes);
}

// The displacement of each code along the text line, in text space: rightwards, or upwards
// (negative: down the column) in vertical writing, where horizontal scaling does not apply.
std::vector<float> code_advances(const PdfGraphicsState& state, const PdfFont& font,
                                 std::span<const pdfread::CharacterCode> codes) {
    std::vector<float> out;
    out.reserve(codes.size());
    const bool vertical = font.metrics.vertical;
    for (const pdfread::CharacterCode& code : codes) {
        const float w = vertical ? pdfread::vertical_glyph_metrics(font.metrics, code.cid).advance
                                 : std::max(pdfread::code_width(font.metrics, code.cid), 0.0f);
        float a = state.font_size * w / 1000 + state.char_spacing;
        if (pdfread::is_space_code(font.metrics, code)) a += state.word_spacing;
        out.push_back(vertical ? a : a * std::max(state.horizontal_scaling, 0.0f));
    }
    return out;
}

bool writes_vertically(const PdfFont* font) { return font != nullptr && font->metrics.vertical; }

// Text without codes moves by each character's advance in the font's embedded sfnt program,
// else by half the size per character.
float unicode_text_advance(const PdfGraphicsState& state, const PdfFont* font, std::string_view text) {
    const float fallback = 0.5f * std::max(state.font_size, 0.01f);
    std::optional<fonts::SfntTableDirectory> dir;
    if (font != nullptr && font->drawing.program) {
        if (auto parsed = fonts::parse_sfnt_face_tables(*font->drawing.program, 0); parsed.is_ok()) dir = std::move(parsed).value();
    }
    const fonts::HorizontalMetricsView metrics = dir ? fonts::read_horizontal_metrics(*dir) : fonts::HorizontalMetricsView{};
    const float unit = dir ? state.font_size / static_cast<float>(fonts::face_units_per_em(*dir)) : 0.0f;
    float sum = 0;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedCodePoint c = decode_utf8_lossy_at(text, i);
        i += c.length;
        float advance = fallback;
        if (dir) {
            const auto glyph = fonts::cmap_has_glyph(*dir, c.code_point);
            const auto width = glyph ? metrics.advance_width(*glyph) : std::nullopt;
            if (width) advance = static_cast<float>(*width) * unit;
        }
        sum += advance + state.char_spacing + (c.code_point == U' ' ? state.word_spacing : 0.0f);
    }
    return sum * std::max(state.horizontal_scaling, 0.0f);
}

void advance_text_matrix(PdfGraphicsState& state, float distance, bool vertical) {
    state.text_matrix[4] += distance * state.text_matrix[vertical ? 2 : 0];
    state.text_matrix[5] += distance * state.text_matrix[vertical ? 3 : 1];
}

enum class Op : std::uint8_t {
    Save, Restore, Concat, LineWidth, LineCap, LineJoin, MiterLimit, Dash, ExtGState,
    FillGray, StrokeGray, FillRgb, StrokeRgb, FillCmyk, StrokeCmyk, FillSpace, StrokeSpace,
    FillColor, StrokeColor, MoveTo, LineTo, CurveTo, CurveToV, CurveToY, ClosePath, Rect,
    Clip, ClipEvenOdd, EndPath, Fill, FillEvenOdd, Stroke, CloseStroke, FillStroke, FillStrokeEvenOdd,
    CloseFillStroke, CloseFillStrokeEvenOdd, BeginText, Leading, CharSpacing, WordSpacing, HScale, Rise,
    RenderMode, Font, TextMove, TextMoveLeading, NextLine, TextMatrix, ShowText, ShowTextArray, NextLineShowText,
    NextLineSpacedShowText, XObject, Shade, InlineImage, EndText,
};

std::optional<Op> operator_of(std::string_view op) {
    static const std::unordered_map<std::string_view, Op> table{
        {"q", Op::Save}, {"Q", Op::Restore}, {"cm", Op::Concat}, {"w", Op::LineWidth}, {"J", Op::LineCap},
        {"j", Op::LineJoin}, {"M", Op::MiterLimit}, {"d", Op::Dash}, {"gs", Op::ExtGState},
        {"g", Op::FillGray}, {"G", Op::StrokeGray}, {"rg", Op::FillRgb}, {"RG", Op::StrokeRgb},
        {"k", Op::FillCmyk}, {"K", Op::StrokeCmyk}, {"cs", Op::FillSpace}, {"CS", Op::StrokeSpace},
        {"sc", Op::FillColor}, {"scn", Op::FillColor}, {"SC", Op::StrokeColor}, {"SCN", Op::StrokeColor},
        {"m", Op::MoveTo}, {"l", Op::LineTo}, {"c", Op::CurveTo}, {"v", Op::CurveToV}, {"y", Op::CurveToY},
        {"h", Op::ClosePath}, {"re", Op::Rect}, {"W", Op::Clip}, {"W*", Op::ClipEvenOdd}, {"n", Op::EndPath},
        {"f", Op::Fill}, {"F", Op::Fill}, {"f*", Op::FillEvenOdd}, {"S", Op::Stroke}, {"s", Op::CloseStroke},
        {"B", Op::FillStroke}, {"B*", Op::FillStrokeEvenOdd}, {"b", Op::CloseFillStroke},
        {"b*", Op::CloseFillStrokeEvenOdd}, {"BT", Op::BeginText}, {"ET", Op::EndText}, {"TL", Op::Leading}, {"Tc", Op::CharSpacing},
        {"Tw", Op::WordSpacing}, {"Tz", Op::HScale}, {"Ts", Op::Rise}, {"Tr", Op::RenderMode}, {"Tf", Op::Font},
        {"Td", Op::TextMove}, {"TD", Op::TextMoveLeading}, {"T*", Op::NextLine}, {"Tm", Op::TextMatrix},
        {"Tj", Op::ShowText}, {"TJ", Op::ShowTextArray}, {"'", Op::NextLineShowText},
        {"\"", Op::NextLineSpacedShowText}, {"Do", Op::XObject}, {"sh", Op::Shade},
        {"ID", Op::InlineImage},
    };
    const auto found = table.find(op);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// The painter's ConcatMatrix for a PDF matrix: it acts on y-up page space with the y terms negated.
canvas::ConcatMatrix concat_matrix(const PdfMatrix& m) {
    return {m[0], -m[1], -m[2], m[3], pt_from_f32(m[4]), pt_from_f32(-m[5])};
}

std::vector<float> numeric_operands(const std::vector<PdfObject>& operands) {
    std::vector<float> out;
    for (const PdfObject& operand : operands) {
        if (auto v = pdfread::pdf_operand_to_f32(operand)) out.push_back(*v);
    }
    return out;
}

// Bytes of the page-sized clip masks the cells of one tiling pattern may cost, one a cell.
inline constexpr double kMaxTileClipBytes = 4294967296.0;

// A point of a path moved by (dx, dy).
CanvasCommand moved(const CanvasCommand& c, Pt dx, Pt dy) {
    if (const auto* move = c.get_if<canvas::MoveTo>()) return canvas::MoveTo{canvas::pt_add(move->x, dx), canvas::pt_add(move->y, dy)};
    if (const auto* line = c.get_if<canvas::LineTo>()) return canvas::LineTo{canvas::pt_add(line->x, dx), canvas::pt_add(line->y, dy)};
    return c;
}

// A rectangle of the top-down page in points: x0 y0 x1 y1, empty where x0 >= x1 or y0 >= y1.
using PageArea = std::array<float, 4>;

// The rectangle that holds every point of the path, control points included.
std::optional<PageArea> path_extent(std::span<const CanvasCommand> path) {
    std::optional<PageArea> out;
    const auto include = [&](Pt px, Pt py) {
        const float x = canvas::pt_to_f32(px), y = canvas::pt_to_f32(py);
        if (!out) out = PageArea{x, y, x, y};
        *out = {std::min((*out)[0], x), std::min((*out)[1], y), std::max((*out)[2], x), std::max((*out)[3], y)};
    };
    for (const CanvasCommand& c : path) {
        if (const auto* move = c.get_if<canvas::MoveTo>()) include(move->x, move->y);
        if (const auto* line = c.get_if<canvas::LineTo>()) include(line->x, line->y);
        if (const auto* curve = c.get_if<canvas::CurveTo>()) {
            include(curve->x1, curve->y1), include(curve->x2, curve->y2), include(curve->x, curve->y);
        }
    }
    return out;
}

// The area within `bound`; the area itself where there is no bound.
PageArea intersect_areas(const PageArea& area, const std::optional<PageArea>& bound) {
    if (!bound) return area;
    const PageArea& b = *bound;
    return {std::max(area[0], b[0]), std::max(area[1], b[1]), std::min(area[2], b[2]), std::min(area[3], b[3])};
}

// A clip after those of `parent`, with the box the whole chain leaves.
std::shared_ptr<const PdfClipNode> clip_node(std::vector<CanvasCommand> path, bool evenodd,
                                             std::shared_ptr<const PdfClipNode> parent) {
    std::optional<PageArea> bound = path_extent(path);
    if (parent && parent->bound) bound = bound ? intersect_areas(*bound, parent->bound) : parent->bound;
    return std::make_shared<const PdfClipNode>(PdfClipNode{std::move(path), evenodd, std::move(parent), bound});
}

std::optional<PageArea> grown(const std::optional<PageArea>& area, float by) {
    if (!area) return std::nullopt;
    return PageArea{(*area)[0] - by, (*area)[1] - by, (*area)[2] + by, (*area)[3] + by};
}

std::optional<PdfMatrix> pdf_matrix_inverse(const PdfMatrix& m) {
    const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
    const PdfMatrix out{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d),
                        static_cast<float>(-(m[4] * a + m[5] * c)), static_cast<float>(-(m[4] * b + m[5] * d))};
    if (!std::ranges::all_of(out, [](float v) { return std::isfinite(v); })) return std::nullopt;
    return out;
}

class Interpreter {
public:
    Interpreter(PdfPageContext& context, const PdfPageResources& resources, PdfGraphicsState& state,
                std::vector<PdfGraphicsState>& stack, std::vector<CanvasCommand>& out)
        : ctx_(context), res_(resources), state_(state), stack_(stack), out_(out), stream_ctm_(state.ctm),
          inherited_mask_(state.soft_mask) {}

    PdfRasterResult<Unit> run(pdfread::PdfContentReader& operations) {
        while (const pdfread::PdfContentOperation* operation = operations.next()) {
            ++ctx_.work;
            const std::size_t before = out_.size();
            if (const auto op = operator_of(operation->op)) TRY(hidden_from_ ? step_hidden(*op, operation->operands)
                                                                            : step(*op, operation->operands));
            else if (operation->op == "d1") uncoloured_ = true;  // a Type3 glyph in the colour of its text
            else mark_content(operation->op, operation->operands);
            // Closing a soft mask folds commands already counted into a form.
            if (out_.size() > before) ctx_.work += out_.size() - before;
            if (ctx_.work > ctx_.limits.max_commands) return raster_err(pdf_raster_error(kCommandLimitExceeded));
        }
        if (open_mask_) close_soft_mask();
        return Unit{};
    }

private:
    std::array<Pt, 2> map_point(float x, float y) const { return map_point(state_.ctm, x, y); }
    std::array<Pt, 2> map_point(const PdfMatrix& m, float x, float y) const {
        return {pt_from_f32(m[0] * x + m[2] * y + m[4]), pt_from_f32(ctx_.page_height - (m[1] * x + m[3] * y + m[5]))};
    }

    // The closed polygon under the matrix, on the page.
    std::vector<CanvasCommand> polygon_path(const PdfMatrix& m, std::span<const std::array<float, 2>> points) const {
        std::vector<CanvasCommand> path;
        for (const auto& [x, y] : points) {
            const auto p = map_point(m, x, y);
            if (path.empty()) path.push_back(canvas::MoveTo{p[0], p[1]});
            else path.push_back(canvas::LineTo{p[0], p[1]});
        }
        path.push_back(canvas::ClosePath{});
        return path;
    }

    // The rectangle [x0 y0 x1 y1] under the matrix, on the page.
    std::vector<CanvasCommand> rect_path(const PdfMatrix& m, const std::array<float, 4>& rect) const {
        const auto [x0, y0, x1, y1] = rect;
        const std::array<std::array<float, 2>, 4> corners{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
        return polygon_path(m, corners);
    }

    // The path intersected with the clip.
    void clip_to(const std::vector<CanvasCommand>& path) {
        out_.insert(out_.end(), path.begin(), path.end());
        emit(canvas::ClipPath{false});
    }
    void clip_to_rect(const PdfMatrix& m, const std::array<float, 4>& rect) { clip_to(rect_path(m, rect)); }

    void emit(CanvasCommand command) { out_.push_back(std::move(command)); }

    void path_move(float x, float y) {
        const auto p = map_point(x, y);
        path_.push_back(canvas::MoveTo{p[0], p[1]});
        current_ = {x, y};
    }
    void path_line(float x, float y) {
        const auto p = map_point(x, y);
        path_.push_back(canvas::LineTo{p[0], p[1]});
        current_ = {x, y};
    }
    void path_curve(float x1, float y1, float x2, float y2, float x3, float y3) {
        const auto a = map_point(x1, y1);
        const auto b = map_point(x2, y2);
        const auto c = map_point(x3, y3);
        path_.push_back(canvas::CurveTo{a[0], a[1], b[0], b[1], c[0], c[1]});
        current_ = {x3, y3};
    }

    // Line width and dash in page units for the ctm in force, emitted when they changed.
    void apply_stroke_lengths() {
        const float scale = length_scale(state_.ctm);
        const Pt width = pt_from_f32(state_.line_width * scale);
        if (state_.emitted.line_width != width) {
            emit(canvas::SetLineWidth{width});
            state_.emitted.line_width = width;
        }
        std::vector<Pt> dash;
        dash.reserve(state_.dash_pattern.size());
        for (const float v : state_.dash_pattern) dash.push_back(pt_from_f32(v * scale));
        const Pt phase = pt_from_f32(state_.dash_phase * scale);
        if (state_.emitted.dash != dash || state_.emitted.dash_phase != phase) {
            emit(canvas::SetDash{dash, phase});
            state_.emitted.dash = std::move(dash);
            state_.emitted.dash_phase = phase;
        }
    }

    // The rendering mode of text about to be drawn; stroked text takes the line style too.
    void set_text_mode(std::uint8_t mode) {
        if (strokes_text(mode)) apply_stroke_lengths();
        if (state_.emitted.text_rendering_mode == mode) return;
        emit(canvas::SetTextRenderingMode{mode});
        state_.emitted.text_rendering_mode = mode;
    }

    void set_font_size(float size) {
        const Pt pt = pt_from_f32(size);
        if (state_.emitted.font_size == pt) return;
        emit(canvas::SetFontSize{pt});
        state_.emitted.font_size = pt;
    }

    // The held path painted, then, with a clip pending, used again as the clip.
    PdfRasterResult<Unit> paint(std::initializer_list<CanvasCommand> painting, bool strokes) {
        if (strokes) apply_stroke_lengths();
        if (!path_.empty()) {
            const bool fills = std::any_of(painting.begin(), painting.end(), [](const CanvasCommand& c) {
                return c.is<canvas::Fill>() || c.is<canvas::FillEvenOdd>() || c.is<canvas::FillStroke>() ||
                       c.is<canvas::FillStrokeEvenOdd>();
            });
            if ((fills && state_.fill_pattern) || (strokes && state_.stroke_pattern)) {
                TRY(paint_with_patterns(painting, fills, strokes));
            } else {
                out_.insert(out_.end(), path_.begin(), path_.end());
                out_.insert(out_.end(), painting.begin(), painting.end());
            }
        }
        end_path();
        return Unit{};
    }

    // A painting where a pattern stands in for the fill or the stroke colour: a fill in a pattern
    // is the pattern clipped to the path, a stroke in a pattern the pattern seen through the
    // stroke's outline; the other part is painted as usual, the fill first.
    PdfRasterResult<Unit> paint_with_patterns(std::initializer_list<CanvasCommand> painting, bool fills, bool strokes) {
        bool evenodd = false;
        std::vector<CanvasCommand> path = path_;
        for (const CanvasCommand& c : painting) {
            evenodd = evenodd || c.is<canvas::FillEvenOdd>() || c.is<canvas::FillStrokeEvenOdd>();
            if (c.is<canvas::ClosePath>()) path.push_back(c);
        }
        if (fills && state_.fill_pattern) {
            emit(canvas::SaveState{});
            out_.insert(out_.end(), path.begin(), path.end());
            emit(canvas::ClipPath{evenodd});
            const PatternPaint paint{state_.fill_color, opacity()[0], state_.blend};
            TRY(draw_pattern(*state_.fill_pattern, paint, intersect_areas(reachable_area(), path_extent(path))));
            emit(canvas::RestoreState{});
        } else if (fills) {
            out_.insert(out_.end(), path.begin(), path.end());
            emit(evenodd ? CanvasCommand(canvas::FillEvenOdd{}) : CanvasCommand(canvas::Fill{}));
        }
        if (strokes && state_.stroke_pattern) {
            TRY(stroke_with_pattern(path));
        } else if (strokes) {
            out_.insert(out_.end(), path.begin(), path.end());
            emit(canvas::Stroke{});
        }
        return Unit{};
    }

    // The pattern seen through a mask of the stroke's outline at the stroking opacity.
    PdfRasterResult<Unit> stroke_with_pattern(const std::vector<CanvasCommand>& path) {
        const EmittedLengths& lengths = state_.emitted;
        // The outline reaches half the width out, and a miter join up to the limit times that.
        const float reach = canvas::pt_to_f32(lengths.line_width) * std::max(canvas::pt_to_f32(state_.miter_limit), 1.0f);
        std::vector<CanvasCommand> outline = stroke_style();
        outline.insert(outline.end(), path.begin(), path.end());
        outline.push_back(canvas::Stroke{});
        return draw_pattern_through(*state_.stroke_pattern, state_.stroke_color, opacity()[1],
                                    intersect_areas(reachable_area(), grown(path_extent(path), reach)), std::move(outline));
    }

    // The line style of the stroke, as commands that start a form's content.
    std::vector<CanvasCommand> stroke_style() const {
        const EmittedLengths& lengths = state_.emitted;
        return {canvas::SetLineWidth{lengths.line_width}, canvas::SetDash{lengths.dash, lengths.dash_phase},
                canvas::SetLineCap{state_.line_cap}, canvas::SetLineJoin{state_.line_join},
                canvas::SetMiterLimit{state_.miter_limit}};
    }

    // The pattern over `area` painted into a form of its own, drawn at `alpha` through the
    // coverage of `outline`, a form's content that paints the shape.
    PdfRasterResult<Unit> draw_pattern_through(const std::string& pattern, canvas::Color color, float alpha,
                                               const PageArea& area, std::vector<CanvasCommand> outline) {
        const std::size_t start = out_.size();
        TRY(draw_pattern(pattern, {color, 1, canvas::BlendMode::Normal}, area));
        std::vector<CanvasCommand> content(std::make_move_iterator(out_.begin() + static_cast<std::ptrdiff_t>(start)),
                                           std::make_move_iterator(out_.end()));
        out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(start), out_.end());
        ctx_.work += content.size() + outline.size();
        const std::string serial = std::to_string(ctx_.soft_mask_groups++);
        const std::string content_id = "pdf-pattern-paint:" + serial, outline_id = "pdf-pattern-outline:" + serial;
        const Pt w = pt_from_f32(ctx_.page_width), h = pt_from_f32(ctx_.page_height);
        emit(canvas::DefineForm{content_id, w, h, std::move(content)});
        emit(canvas::DefineForm{outline_id, w, h, std::move(outline)});
        emit(canvas::SaveState{});
        emit(canvas::SetOpacity{alpha, alpha});
        emit(canvas::DrawMaskedForm{Pt{}, Pt{}, w, h, content_id,
                                    {{outline_id, canvas::MaskMode::Alpha, canvas::MaskComposite::Add}}});
        emit(canvas::RestoreState{});
        return Unit{};
    }

    // How a pattern is painted: the colour of an uncoloured pattern, and the opacity and blend
    // mode its cells start from.
    struct PatternPaint {
        canvas::Color color;
        float alpha = 1;
        canvas::BlendMode blend = canvas::BlendMode::Normal;
    };

    // A pattern resource over `area`, inside the clip already set: a shading pattern's shading,
    // or the cells of a tiling pattern. Patterns live in the space the stream started in.
    PdfRasterResult<Unit> draw_pattern(const std::string& name, const PatternPaint& paint, const PageArea& area) {
        const auto found = res_.patterns.find(name);
        if (found == res_.patterns.end()) return Unit{};
        const PdfObject* resolved = pdf_resolved(ctx_.document, found->second);
        const PdfDictionary* dict = resolved ? resolved->dictionary_or_stream_dictionary() : nullptr;
        if (dict == nullptr) return Unit{};
        const auto type = pdf_number_entry(ctx_.document, *dict, "PatternType");
        const PdfMatrix to_page = pdf_matrix_multiply(matrix_entry(ctx_.document, *dict), stream_ctm_);
        if (type == 2.0f) {
            if (const PdfObject* shading = pdfread::dictionary_get(*dict, "Shading")) draw_shading(*shading, to_page, area, true);
            return Unit{};
        }
        const PdfObjectId* id = found->second.as_reference();
        const pdfread::PdfStream* cell = resolved->as_stream();
        if (type != 1.0f || id == nullptr || cell == nullptr) return Unit{};
        return draw_tiles(*id, *cell, to_page, paint, area);
    }

    // The steps i0 i1 j0 j1 of the lattice whose cells reach into `area`, the cells being
    // `cell_box` of pattern space moved by i x_step, j y_step; none when no cell does.
    std::optional<std::array<double, 4>> lattice_steps(const PdfMatrix& to_page, const std::array<float, 4>& cell_box,
                                                       float x_step, float y_step, const PageArea& area) const {
        const std::optional<PdfMatrix> to_pattern = pdf_matrix_inverse(to_page);
        if (!to_pattern || area[0] >= area[2] || area[1] >= area[3]) return std::nullopt;
        const PdfMatrix& m = *to_pattern;
        std::array<double, 4> reach{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const float x : {area[0], area[2]}) {
            for (const float y : {area[1], area[3]}) {
                const double py = ctx_.page_height - y;
                const double u = m[0] * x + m[2] * py + m[4], v = m[1] * x + m[3] * py + m[5];
                reach = {std::min(reach[0], u), std::min(reach[1], v), std::max(reach[2], u), std::max(reach[3], v)};
            }
        }
        const std::array<double, 4> steps{std::ceil((reach[0] - cell_box[2]) / x_step), std::floor((reach[2] - cell_box[0]) / x_step),
                                          std::ceil((reach[1] - cell_box[3]) / y_step), std::floor((reach[3] - cell_box[1]) / y_step)};
        if (!std::ranges::all_of(steps, [](double v) { return std::isfinite(v); }) || steps[1] < steps[0] || steps[3] < steps[2])
            return std::nullopt;
        return steps;
    }

    // The cell's content as commands on the page for the cell at the origin, from a fresh state
    // in pattern space at the opacity of the painting; clipped to the cell's box when asked.
    PdfRasterResult<std::vector<CanvasCommand>> interpret_cell(PdfObjectId id, const pdfread::PdfStream& cell,
                                                               const PdfMatrix& to_page, const PatternPaint& paint,
                                                               const std::vector<CanvasCommand>& outline, bool clipped) {
        const std::string what = "pattern " + object_number_text(id);
        auto decoded = pdfread::pdf_decode_stream(cell, &ctx_.scope);
        if (decoded.is_err()) {
            TRY(pdf_leave_out(ctx_, what + " not drawn", decoded.error()));
            return std::vector<CanvasCommand>{};
        }
        pdfread::PdfContentReader operations(decoded.value(), &ctx_.scope, pdfread::InlineImageData::Kept);
        PdfPageResources resources;
        if (const PdfObject* own = pdfread::dictionary_get(cell.dict, "Resources")) resources = TRY(load_pdf_resources(ctx_, *own, id));
        PdfGraphicsState fresh;
        fresh.ctm = to_page;
        fresh.inherited_alpha = {paint.alpha, paint.alpha};
        const bool uncoloured = pdf_number_entry(ctx_.document, cell.dict, "PaintType") == 2.0f;
        if (uncoloured) fresh.fill_color = fresh.stroke_color = paint.color;
        // The box bounds what the cell's own painting reaches.
        fresh.clip = clip_node(outline, false, nullptr);
        std::vector<CanvasCommand> commands;
        std::vector<PdfGraphicsState> fresh_stack;
        Interpreter cell_painter(ctx_, resources, fresh, fresh_stack, commands);
        cell_painter.uncoloured_ = uncoloured;
        cell_painter.sync_painter_state(paint.blend);
        if (clipped) cell_painter.clip_to(outline);
        ctx_.active_forms.insert(id);
        auto result = cell_painter.run(operations);
        ctx_.active_forms.erase(id);
        TRY(std::move(result));
        if (operations.error()) TRY(pdf_leave_out(ctx_, what + " drawn only up to an error", *operations.error()));
        return commands;
    }

    // The cells of a tiling pattern that reach `area`: the cell at the origin interpreted once
    // into a form, then drawn again at every step of the lattice. The spacing is kept exact,
    // whatever the TilingType. Each cell clips to its own box while the page masks that costs
    // stay within a budget; past it, one clip to all the boxes serves every cell.
    PdfRasterResult<Unit> draw_tiles(PdfObjectId id, const pdfread::PdfStream& cell, const PdfMatrix& to_page,
                                     const PatternPaint& paint, const PageArea& area) {
        if (ctx_.active_forms.contains(id) || ctx_.active_forms.size() >= ctx_.limits.max_form_depth) return Unit{};
        const pdfread::PdfDocument& document = ctx_.document;
        const PdfObject* bbox_value = pdfread::dictionary_get(cell.dict, "BBox");
        const auto bbox = bbox_value ? pdf_leading_numbers<4>(document, *bbox_value) : std::nullopt;
        const float x_step = std::fabs(pdf_number_entry(document, cell.dict, "XStep").value_or(0.0f));
        const float y_step = std::fabs(pdf_number_entry(document, cell.dict, "YStep").value_or(0.0f));
        if (!bbox || !(x_step > 0 && y_step > 0) || !std::isfinite(x_step) || !std::isfinite(y_step)) return Unit{};
        const std::array<float, 4> cell_box{std::min((*bbox)[0], (*bbox)[2]), std::min((*bbox)[1], (*bbox)[3]),
                                            std::max((*bbox)[0], (*bbox)[2]), std::max((*bbox)[1], (*bbox)[3])};
        const auto steps = lattice_steps(to_page, cell_box, x_step, y_step, area);
        if (!steps) return Unit{};
        const auto [i0, i1, j0, j1] = *steps;
        const double k = ctx_.dpi / 72.0;
        const double mask_bytes = (i1 - i0 + 1) * (j1 - j0 + 1) * (ctx_.page_width * k) * (ctx_.page_height * k);
        const bool clip_each = mask_bytes <= kMaxTileClipBytes;
        const std::vector<CanvasCommand> outline = rect_path(to_page, cell_box);
        std::vector<CanvasCommand> commands = TRY(interpret_cell(id, cell, to_page, paint, outline, clip_each));

        const std::uint64_t cell_commands = commands.size();
        const std::string form_id = "pdf-pattern-cell:" + std::to_string(ctx_.soft_mask_groups++);
        const Pt w = pt_from_f32(ctx_.page_width), h = pt_from_f32(ctx_.page_height);
        emit(canvas::DefineForm{form_id, w, h, std::move(commands)});
        const PdfMatrix& m = to_page;
        const auto offset = [&](double i, double j) {
            const double u = i * x_step, v = j * y_step;
            return std::array<Pt, 2>{pt_from_f32(static_cast<float>(m[0] * u + m[2] * v)),
                                     pt_from_f32(static_cast<float>(-(m[1] * u + m[3] * v)))};
        };
        const auto count = [&](std::uint64_t more) -> PdfRasterResult<Unit> {
            ctx_.work += more;
            if (ctx_.work > ctx_.limits.max_commands) return raster_err(pdf_raster_error(kCommandLimitExceeded));
            return Unit{};
        };
        if (!clip_each) {
            for (double j = j0; j <= j1; ++j) {
                for (double i = i0; i <= i1; ++i) {
                    TRY(count(outline.size()));
                    const auto [dx, dy] = offset(i, j);
                    for (const CanvasCommand& c : outline) out_.push_back(moved(c, dx, dy));
                }
            }
            emit(canvas::ClipPath{false});
        }
        for (double j = j0; j <= j1; ++j) {
            for (double i = i0; i <= i1; ++i) {
                // Every cell drawn paints the cell's commands again.
                TRY(count(cell_commands + 1));
                const auto [dx, dy] = offset(i, j);
                emit(canvas::DrawForm{dx, dy, w, h, form_id});
            }
        }
        return Unit{};
    }

    // sh: the shading over the current clip, in the ctm's space.
    void shade(const std::vector<PdfObject>& operands) {
        const auto name = name_operand(operands);
        if (!name) return;
        const auto found = res_.shadings.find(*name);
        if (found != res_.shadings.end()) draw_shading(found->second, state_.ctm, reachable_area(), false);
    }

    // The gradient pads past its ends: an axial shading without Extend is clipped to the band
    // between the lines through its ends, across the axis.
    void clip_to_axial_ends(const PdfShading& shading, const PdfMatrix& to_page) {
        const auto& c = shading.coords;
        const float dx = c[2] - c[0], dy = c[3] - c[1];
        const float far = 1e4f;  // far beyond any page, as a multiple of the axis
        const float lo = shading.extend[0] ? -far : 0.0f, hi = shading.extend[1] ? 1.0f + far : 1.0f;
        const auto at = [&](float t, float side) {
            return std::array<float, 2>{c[0] + t * dx - side * dy, c[1] + t * dy + side * dx};
        };
        const std::array<std::array<float, 2>, 4> band{at(lo, -far), at(hi, -far), at(hi, far), at(lo, far)};
        clip_to(polygon_path(to_page, band));
    }

    // A shading over `area` of the page, clipped to its BBox; a pattern's shading fills the area
    // with its Background first. The type is read first, so that unknown kinds are not decoded
    // only to be dropped.
    void draw_shading(const PdfObject& object, const PdfMatrix& to_page, const PageArea& area, bool pattern) {
        const PdfObject* resolved = pdf_resolved(ctx_.document, object);
        const PdfDictionary* dict = resolved ? resolved->dictionary_or_stream_dictionary() : nullptr;
        const auto type = dict ? pdf_number_entry(ctx_.document, *dict, "ShadingType") : std::nullopt;
        if (!type || !(*type >= 1.0f && *type <= 7.0f)) return;
        auto parsed = parse_pdf_shading(ctx_.document, object, &ctx_.scope);
        if (parsed.is_err()) return;
        const PdfShading& shading = parsed.value();
        const double det = static_cast<double>(to_page[0]) * to_page[3] - static_cast<double>(to_page[1]) * to_page[2];
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
        emit(canvas::SaveState{});
        if (pattern && shading.background) {
            emit(canvas::SetFillColor{*shading.background});
            emit(canvas::DrawRect{pt_from_f32(area[0]), pt_from_f32(area[1]), pt_from_f32(area[2] - area[0]),
                                  pt_from_f32(area[3] - area[1])});
        }
        if (shading.bbox) clip_to_rect(to_page, *shading.bbox);
        // The painter's gradients pad at both ends: a radial shading cut at an end is painted here.
        if (shading.type == 2 || (shading.type == 3 && shading.extend[0] && shading.extend[1])) {
            draw_gradient(shading, to_page, det);
        } else {
            draw_shading_image(shading, to_page, area);
        }
        emit(canvas::RestoreState{});
    }

    // Axial and radial shadings as gradients of the painter, their colours sampled from the
    // function.
    void draw_gradient(const PdfShading& shading, const PdfMatrix& to_page, double det) {
        std::vector<canvas::ShadingStop> stops = pdf_shading_stops(shading, 64);
        const auto& c = shading.coords;
        canvas::Shading fill;
        const auto page_point = [&](float x, float y) {
            const auto p = map_point(to_page, x, y);
            return std::array<float, 2>{canvas::pt_to_f32(p[0]), canvas::pt_to_f32(p[1])};
        };
        if (shading.type == 2) {
            // t is linear on the page too: along the mapped start, in the direction of its gradient.
            const double dx = c[2] - c[0], dy = c[3] - c[1], len2 = dx * dx + dy * dy;
            if (!(len2 > 0)) return;
            const double gx = (to_page[3] * dx - to_page[1] * dy) / det / len2;
            const double gy = (-to_page[2] * dx + to_page[0] * dy) / det / len2;
            const double g2 = gx * gx + gy * gy;
            const auto start = page_point(c[0], c[1]);
            const double sx = to_page[0] * c[0] + to_page[2] * c[1] + to_page[4];
            const double sy = to_page[1] * c[0] + to_page[3] * c[1] + to_page[5];
            const float ex = static_cast<float>(sx + gx / g2), ey = static_cast<float>(sy + gy / g2);
            fill.value = canvas::Shading::Axial{start[0], start[1], ex, ctx_.page_height - ey, std::move(stops)};
            if (!(shading.extend[0] && shading.extend[1])) clip_to_axial_ends(shading, to_page);
        } else {
            // Circles stay circles under the matrix's area scale.
            const auto scale = static_cast<float>(std::sqrt(std::fabs(det)));
            const auto p0 = page_point(c[0], c[1]);
            const auto p1 = page_point(c[3], c[4]);
            fill.value = canvas::Shading::Radial{p0[0], p0[1], c[2] * scale, p1[0], p1[1], c[5] * scale, std::move(stops),
                                                 false};
        }
        emit(canvas::ShadingFill{std::move(fill)});
    }

    // Shadings the painter has no gradient for, painted here at the page's resolution into an
    // image over the part of `area` they reach.
    void draw_shading_image(const PdfShading& shading, const PdfMatrix& to_page, PageArea area) {
        if (const auto extent = pdf_shading_extent(shading)) area = intersect_areas(area, page_extent(to_page, *extent));
        const double k = ctx_.dpi / 72.0;
        const double x0 = std::floor(area[0] * k), y0 = std::floor(area[1] * k);
        const double x1 = std::ceil(area[2] * k), y1 = std::ceil(area[3] * k);
        if (!(x1 > x0 && y1 > y0)) return;
        const auto width = static_cast<std::uint32_t>(x1 - x0), height = static_cast<std::uint32_t>(y1 - y0);
        // The pixels are held until the page is painted: they count as decoded data.
        if (ctx_.scope.add_decoded(std::uint64_t{width} * height * 4).is_err()) return;
        const PdfMatrix& m = to_page;
        const raster::RasterTransform to_image{static_cast<float>(k * m[0]), static_cast<float>(k * m[2]),
                                       static_cast<float>(-k * m[1]), static_cast<float>(-k * m[3]),
                                       static_cast<float>(k * m[4] - x0),
                                       static_cast<float>(k * (ctx_.page_height - m[5]) - y0)};
        raster::DecodedImage image = rasterize_pdf_shading(shading, to_image, width, height, {});
        if (image.premul.empty()) return;
        std::string key = "pdf-shading:" + std::to_string(ctx_.made_images++);
        ctx_.images.insert(key, std::make_shared<const raster::DecodedImage>(std::move(image)));
        emit(canvas::DrawImage{pt_from_f32(static_cast<float>(x0 / k)), pt_from_f32(static_cast<float>(y0 / k)),
                               pt_from_f32(static_cast<float>(width / k)), pt_from_f32(static_cast<float>(height / k)),
                               SharedString(std::move(key)), false, std::nullopt});
    }

    // The shading-space rectangle on the top-down page.
    PageArea page_extent(const PdfMatrix& m, const std::array<float, 4>& r) const {
        PageArea out{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const float x : {r[0], r[2]}) {
            for (const float y : {r[1], r[3]}) {
                const auto p = map_point(m, x, y);
                const float px = canvas::pt_to_f32(p[0]), py = canvas::pt_to_f32(p[1]);
                out = {std::min(out[0], px), std::min(out[1], py), std::max(out[2], px), std::max(out[3], py)};
            }
        }
        return out;
    }

    // What painting can reach: the page within the clips in force.
    PageArea reachable_area() const {
        const PageArea page{0, 0, ctx_.page_width, ctx_.page_height};
        return intersect_areas(page, state_.clip ? state_.clip->bound : std::nullopt);
    }

    void end_path() {
        if (pending_clip_ && !path_.empty()) {
            out_.insert(out_.end(), path_.begin(), path_.end());
            emit(canvas::ClipPath{*pending_clip_});
            state_.clip = clip_node(path_, *pending_clip_, state_.clip);
        }
        pending_clip_.reset();
        path_.clear();
    }

    void set_color(bool fill, const canvas::Color& color) {
        if (fill) {
            emit(canvas::SetFillColor{color});
            state_.fill_color = color;
            state_.fill_pattern.reset();
        } else {
            emit(canvas::SetStrokeColor{color});
            state_.stroke_color = color;
            state_.stroke_pattern.reset();
        }
    }

    PdfColorSpaceRef& color_space(bool fill) { return fill ? state_.fill_color_space : state_.stroke_color_space; }

    // g, rg and k with their stroking forms: the device space and the colour, passed on unclamped.
    void set_device_color(bool fill, DeviceColorKind kind, const std::vector<PdfObject>& operands) {
        const std::size_t count = kind == DeviceColorKind::Gray ? 1 : kind == DeviceColorKind::Rgb ? 3 : 4;
        std::vector<float> values;
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = operand_f32(operands, i);
            if (!v) return;
            values.push_back(*v);
        }
        color_space(fill) = device_color_space(kind);
        if (kind == DeviceColorKind::Gray) set_color(fill, {values[0], values[0], values[0]});
        else if (kind == DeviceColorKind::Rgb) set_color(fill, {values[0], values[1], values[2]});
        else if (auto color = color_operands_to_rgb(*color_space(fill), values)) set_color(fill, *color);
    }

    // cs and CS: a device or pattern name, else a ColorSpace resource; the colour becomes the
    // space's initial one.
    void set_color_space(bool fill, const std::vector<PdfObject>& operands) {
        const auto name = name_operand(operands);
        if (!name) return;
        PdfColorSpaceRef space;
        if (auto device = parse_pdf_color_space(ctx_.document, operands[0]); device.is_ok()) {
            space = std::make_shared<const PdfColorSpace>(std::move(device).value());
        } else if (const auto found = res_.color_spaces.find(*name); found != res_.color_spaces.end()) {
            space = found->second.space;
        }
        color_space(fill) = space;
        // A new space ends the pattern of the old one.
        (fill ? state_.fill_pattern : state_.stroke_pattern).reset();
        if (!space) return;
        if (auto color = color_operands_to_rgb(*space, initial_color_operands(*space))) set_color(fill, *color);
    }

    void set_space_color(bool fill, const std::vector<PdfObject>& operands) {
        const PdfColorSpaceRef& space = color_space(fill);
        if (!space) return;
        if (const auto* patterns = std::get_if<PatternColorSpace>(&space->kind)) {
            const pdfread::PdfName* name = operands.empty() ? nullptr : operands.back().as_name();
            if (name == nullptr) return;
            // An uncoloured pattern paints in the colour its other operands give in the base space.
            if (patterns->base) {
                if (auto color = color_operands_to_rgb(*patterns->base, numeric_operands(operands))) set_color(fill, *color);
            }
            (fill ? state_.fill_pattern : state_.stroke_pattern) = lossy_utf8(name->bytes);
            return;
        }
        if (auto color = color_operands_to_rgb(*space, numeric_operands(operands))) set_color(fill, *color);
    }

    void set_line_width(const std::vector<PdfObject>& operands) {
        if (auto v = operand_f32(operands, 0)) state_.line_width = positive_or_zero(*v);
    }

    static std::optional<std::uint8_t> cap_or_join(const std::vector<PdfObject>& operands) {
        const std::int64_t* v = operands.empty() ? nullptr : operands[0].as_integer();
        if (v == nullptr) return std::nullopt;
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v, 0, 2));
    }

    void set_line_cap(const std::vector<PdfObject>& operands) {
        if (auto value = cap_or_join(operands)) emit(canvas::SetLineCap{state_.line_cap = *value});
    }

    void set_line_join(const std::vector<PdfObject>& operands) {
        if (auto value = cap_or_join(operands)) emit(canvas::SetLineJoin{state_.line_join = *value});
    }

    void set_miter_limit(const std::vector<PdfObject>& operands) {
        if (auto v = operand_f32(operands, 0)) emit(canvas::SetMiterLimit{state_.miter_limit = pt_from_f32(positive_or_zero(*v))});
    }

    void set_dash(const std::vector<PdfObject>& operands) {
        if (operands.size() < 2) return;
        std::vector<float> pattern;
        if (const PdfArray* array = operands[0].as_array()) {
            for (const PdfObject& element : *array) {
                if (auto v = pdfread::pdf_operand_to_f32(element)) pattern.push_back(std::isfinite(*v) ? std::fabs(*v) : 0.0f);
            }
        }
        state_.dash_pattern = std::move(pattern);
        const float phase = pdfread::pdf_operand_to_f32(operands[1]).value_or(0.0f);
        state_.dash_phase = std::isfinite(phase) ? std::fabs(phase) : 0.0f;
    }

    std::array<float, 2> opacity() const {
        return {opacity_unit(state_.inherited_alpha[0] * state_.ext_alpha[0]),
                opacity_unit(state_.inherited_alpha[1] * state_.ext_alpha[1])};
    }

    PdfRasterResult<Unit> set_ext_gstate(const std::vector<PdfObject>& operands) {
        const auto name = name_operand(operands);
        if (!name) return Unit{};
        const auto found = res_.ext_gstates.find(*name);
        if (found == res_.ext_gstates.end()) return Unit{};
        const PdfExtGState& gs = found->second;
        if (gs.soft_mask && open_mask_) close_soft_mask();
        if (gs.fill_alpha) state_.ext_alpha[0] = *gs.fill_alpha;
        if (gs.stroke_alpha) state_.ext_alpha[1] = *gs.stroke_alpha;
        if (gs.fill_alpha || gs.stroke_alpha) emit(canvas::SetOpacity{opacity()[0], opacity()[1]});
        if (gs.line_width) set_line_width(*gs.line_width);
        if (gs.line_cap) set_line_cap(*gs.line_cap);
        if (gs.line_join) set_line_join(*gs.line_join);
        if (gs.miter_limit) set_miter_limit(*gs.miter_limit);
        if (gs.dash) set_dash(*gs.dash);
        if (gs.blend) {
            state_.blend = *gs.blend;
            emit(canvas::SetBlendMode{state_.blend});
        }
        if (gs.soft_mask) {
            state_.soft_mask = TRY(define_soft_mask(*gs.soft_mask));
            if (state_.soft_mask) open_soft_mask();
        }
        return Unit{};
    }

    // Every part of the state the painter keeps, emitted again: a form starts from the painter's
    // defaults, and after a form the painter is back where it was before it.
    void sync_painter_state(canvas::BlendMode blend) {
        emit(canvas::SetFillColor{state_.fill_color});
        emit(canvas::SetStrokeColor{state_.stroke_color});
        emit(canvas::SetLineCap{state_.line_cap});
        emit(canvas::SetLineJoin{state_.line_join});
        emit(canvas::SetMiterLimit{state_.miter_limit});
        const EmittedLengths& lengths = state_.emitted;
        emit(canvas::SetLineWidth{lengths.line_width});
        emit(canvas::SetDash{lengths.dash, lengths.dash_phase});
        emit(canvas::SetFontName{state_.font_name});
        emit(canvas::SetFontSize{lengths.font_size});
        emit(canvas::SetTextRenderingMode{lengths.text_rendering_mode});
        emit(canvas::SetOpacity{opacity()[0], opacity()[1]});
        emit(canvas::SetBlendMode{blend});
    }

    // The soft mask of an SMask entry: its group drawn as a form of its own with a fresh state
    // under the ctm in force, on the backdrop colour of a luminosity mask. Null for /None and for
    // entries that are not masks.
    PdfRasterResult<std::shared_ptr<const PdfSoftMask>> define_soft_mask(const PdfObject& entry) {
        const PdfObject* resolved = pdfread::resolve_or_null(ctx_.document.objects, entry);
        const PdfDictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
        const PdfObject* group = dict ? pdfread::dictionary_get(*dict, "G") : nullptr;
        const PdfObjectId* group_id = group ? group->as_reference() : nullptr;
        if (group_id == nullptr) return std::shared_ptr<const PdfSoftMask>();
        auto object = pdfread::pdf_get_object(ctx_.document.objects, *group_id);
        if (object.is_err()) return raster_err(pdf_raster_read_error(object.error()));
        const pdfread::PdfStream* form = object.value()->as_stream();
        if (form == nullptr) return std::shared_ptr<const PdfSoftMask>();

        auto mask = std::make_shared<PdfSoftMask>();
        if (pdfread::dictionary_name_is(*dict, "S", "Alpha")) mask->mode = canvas::MaskMode::Alpha;
        std::vector<CanvasCommand> commands;
        PdfGraphicsState fresh;
        fresh.ctm = state_.ctm;
        std::vector<PdfGraphicsState> fresh_stack;
        Interpreter group_painter(ctx_, res_, fresh, fresh_stack, commands);
        group_painter.sync_painter_state(canvas::BlendMode::Normal);
        if (mask->mode == canvas::MaskMode::Luminance) group_painter.fill_page(backdrop_color(*dict, *form));
        TRY(group_painter.draw_form(*group_id, *form));
        mask->commands = commands.size();
        ctx_.work += mask->commands;
        mask->form_id = "pdf-soft-mask:" + std::to_string(ctx_.soft_mask_groups++);
        const Pt w = pt_from_f32(ctx_.page_width), h = pt_from_f32(ctx_.page_height);
        if (auto transfer = soft_mask_transfer_table(ctx_.document, *dict, &ctx_.scope)) {
            // The group as the opaque gray of its mask values (black where it leaves the page
            // open), then that gray through the transfer.
            const std::string group_form = mask->form_id + ":group", gray_form = mask->form_id + ":gray";
            emit(canvas::DefineForm{group_form, w, h, std::move(commands)});
            std::vector<CanvasCommand> gray{canvas::SetFillColor{{0, 0, 0}}, canvas::DrawRect{Pt{}, Pt{}, w, h}};
            if (mask->mode == canvas::MaskMode::Alpha)
                gray.push_back(canvas::DrawFilteredForm{Pt{}, Pt{}, w, h, group_form, alpha_as_white_filter(), false});
            else
                gray.push_back(canvas::DrawForm{Pt{}, Pt{}, w, h, group_form});
            emit(canvas::DefineForm{gray_form, w, h, std::move(gray)});
            commands = {canvas::DrawFilteredForm{Pt{}, Pt{}, w, h, gray_form, luminosity_transfer_filter(std::move(*transfer)),
                                                 false}};
            mask->mode = canvas::MaskMode::Luminance;
        }
        emit(canvas::DefineForm{mask->form_id, w, h, std::move(commands)});
        return std::shared_ptr<const PdfSoftMask>(std::move(mask));
    }

    // BC in the colour space of the group (by its length where the group names none); black
    // when absent or unreadable.
    canvas::Color backdrop_color(const PdfDictionary& mask, const pdfread::PdfStream& group) const {
        const auto& objects = ctx_.document.objects;
        const PdfObject* value = pdfread::resolved_entry(objects, mask, "BC");
        const PdfArray* array = value ? value->as_array() : nullptr;
        if (array == nullptr) return {};
        const std::vector<float> values = numeric_operands(*array);
        const PdfObject* attributes = pdfread::resolved_entry(objects, group.dict, "Group");
        const PdfDictionary* attributes_dict = attributes ? attributes->as_dictionary() : nullptr;
        const PdfObject* space = attributes_dict ? pdfread::dictionary_get(*attributes_dict, "CS") : nullptr;
        std::optional<PdfColorSpace> parsed;
        if (space != nullptr) {
            if (auto read = parse_pdf_color_space(ctx_.document, *space, &ctx_.scope); read.is_ok()) parsed = std::move(read).value();
        } else if (values.size() == 1 || values.size() == 3 || values.size() == 4) {
            parsed = PdfColorSpace{values.size() == 1   ? DeviceColorKind::Gray
                                   : values.size() == 3 ? DeviceColorKind::Rgb
                                                        : DeviceColorKind::Cmyk};
        }
        if (!parsed) return {};
        return color_operands_to_rgb(*parsed, values).value_or(canvas::Color{});
    }

    void fill_page(const canvas::Color& color) {
        if (color == canvas::Color{}) return;  // a transparent page reads as black already
        const Pt w = pt_from_f32(ctx_.page_width), h = pt_from_f32(ctx_.page_height);
        emit(canvas::SetFillColor{color});
        emit(canvas::DrawRect{Pt{}, Pt{}, w, h});
        emit(canvas::SetFillColor{state_.fill_color});
    }

    // The mask this stream applies itself; one its caller applies is in force around it already.
    std::shared_ptr<const PdfSoftMask> wanted_mask() const {
        return state_.soft_mask == inherited_mask_ ? nullptr : state_.soft_mask;
    }

    // What is drawn from here on is collected for the form the mask is applied to.
    void open_soft_mask() {
        open_mask_ = OpenMask{out_.size(), stack_.size(), state_.soft_mask, state_.clip};
        // The group keeps the opacities; it is blended onto the page as a whole.
        sync_painter_state(canvas::BlendMode::Normal);
    }

    // The commands since the mask opened become a form drawn through the mask. The clips set
    // inside it, and the save levels it opened that are still open, are applied again after it.
    void close_soft_mask() {
        const OpenMask open = *open_mask_;
        open_mask_.reset();
        const std::size_t depth = stack_.size();
        const std::size_t levels = depth - std::min(open.depth, depth);
        std::vector<CanvasCommand> body(std::make_move_iterator(out_.begin() + static_cast<std::ptrdiff_t>(open.start)),
                                        std::make_move_iterator(out_.end()));
        out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(open.start), out_.end());
        body.insert(body.end(), levels, canvas::RestoreState{});
        const std::string id = "pdf-soft-mask-content:" + std::to_string(ctx_.soft_mask_groups++);
        const Pt w = pt_from_f32(ctx_.page_width), h = pt_from_f32(ctx_.page_height);
        emit(canvas::DefineForm{id, w, h, std::move(body)});
        ctx_.work += open.mask->commands;
        emit(canvas::SaveState{});
        emit(canvas::SetOpacity{1, 1});
        emit(canvas::DrawMaskedForm{Pt{}, Pt{}, w, h, id, {{open.mask->form_id, open.mask->mode, canvas::MaskComposite::Add}}});
        emit(canvas::RestoreState{});
        const auto clips_at = [&](std::size_t level) { return level == depth ? state_.clip : stack_[level].clip; };
        std::shared_ptr<const PdfClipNode> applied = open.clip;
        for (std::size_t level = depth - levels; level <= depth; ++level) {
            if (level > depth - levels) emit(canvas::SaveState{});
            apply_clips(clips_at(level), applied);
            applied = clips_at(level);
        }
        sync_painter_state(state_.blend);
        if (levels > 0) resync_depth_ = open.depth;
    }

    // The clips of `chain` after those of `applied`, one of its ancestors, in the order set.
    void apply_clips(const std::shared_ptr<const PdfClipNode>& chain, const std::shared_ptr<const PdfClipNode>& applied) {
        std::vector<const PdfClipNode*> newer;
        for (const PdfClipNode* node = chain.get(); node != nullptr && node != applied.get(); node = node->parent.get())
            newer.push_back(node);
        for (auto node = newer.rbegin(); node != newer.rend(); ++node) {
            out_.insert(out_.end(), (*node)->path.begin(), (*node)->path.end());
            emit(canvas::ClipPath{(*node)->evenodd});
        }
    }

    void set_font(const std::vector<PdfObject>& operands) {
        const auto name = name_operand(operands);
        if (!name) return;
        const auto found = res_.fonts.find(*name);
        const float size = operands.size() > 1 ? operand_f32(operands, 1).value_or(12.0f) : 12.0f;
        state_.font_resource = *name;
        state_.font_name = found != res_.fonts.end() ? found->second.drawing.name : *name;
        state_.font_size = positive_or_zero(std::fabs(size));
        emit(canvas::SetFontName{state_.font_name});
        set_font_size(state_.font_size);
    }

    const PdfFont* current_font() const {
        if (!state_.font_resource) return nullptr;
        const auto found = res_.fonts.find(*state_.font_resource);
        return found == res_.fonts.end() ? nullptr : &found->second;
    }

    // The text rendering matrix without size: Tm × ctm.
    PdfMatrix text_rendering_matrix(const PdfGraphicsState& state) const {
        return pdf_matrix_multiply(state.text_matrix, state.ctm);
    }

    // The baseline origin (0, rise), moved by `shift` in text space, through the matrix, on the
    // top-down page.
    std::array<Pt, 2> text_origin(const PdfMatrix& m, float rise, bool top_down,
                                  std::array<float, 2> shift = {0, 0}) const {
        const float x = m[0] * shift[0] + m[2] * (rise + shift[1]) + m[4];
        const float y = m[1] * shift[0] + m[3] * (rise + shift[1]) + m[5];
        return {pt_from_f32(x), pt_from_f32(top_down ? ctx_.page_height - y : y)};
    }

    PdfRasterResult<bool> draw_glyph_run(const PdfGraphicsState& state, std::span<const pdfread::CharacterCode> codes,
                                         std::span<const float> code_widths, const PdfFont* font) {
        if (codes.empty() || font == nullptr || invisible(state.render_mode) || !font->drawing.program) return false;
        const pdfread::PdfFontDrawing& drawing = font->drawing;
        if (drawing.glyph_map == pdfread::GlyphIdMapKind::None) return false;
        const PdfMatrix m = text_rendering_matrix(state);
        std::vector<std::uint16_t> ids;
        std::vector<canvas::PtPair> advances;
        ids.reserve(codes.size());
        advances.reserve(codes.size());
        // In vertical writing a glyph hangs from the pen by the position of its vertical origin:
        // each step down the column also moves by the change of that offset.
        const bool vertical = font->metrics.vertical;
        const auto hang = [&](const pdfread::CharacterCode& code) {
            const float unit = state.font_size / 1000;
            const pdfread::VerticalGlyphMetrics glyph = pdfread::vertical_glyph_metrics(font->metrics, code.cid);
            return std::array<float, 2>{-glyph.origin_x * unit, -glyph.origin_y * unit};
        };
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const pdfread::CharacterCode& code = codes[i];
            const bool mapped = drawing.glyph_map == pdfread::GlyphIdMapKind::Table && code.cid < drawing.glyph_table.size();
            ids.push_back(mapped ? drawing.glyph_table[code.cid] : code.cid);
            if (!vertical) {
                advances.emplace_back(pt_from_f32(m[0] * code_widths[i]), pt_from_f32(m[1] * code_widths[i]));
                continue;
            }
            const float dx = i + 1 < codes.size() ? hang(codes[i + 1])[0] - hang(code)[0] : 0.0f;
            const float dy = code_widths[i];
            advances.emplace_back(pt_from_f32(m[0] * dx + m[2] * dy), pt_from_f32(m[1] * dx + m[3] * dy));
        }
        const auto origin = text_origin(m, state.rise, true, vertical ? hang(codes[0]) : std::array<float, 2>{0, 0});
        set_text_mode(state.render_mode);
        set_font_size(state.font_size);
        const float th = std::max(state.horizontal_scaling, 0.0f);
        const bool identity = std::fabs(m[0] - 1) < 0.001f && std::fabs(m[1]) < 0.001f && std::fabs(m[2]) < 0.001f &&
                              std::fabs(m[3] - 1) < 0.001f && th == 1.0f;
        if (drawing.bold_strength != 0 && identity) {
            const std::vector<canvas::PtPair> offsets(ids.size(), {Pt{}, Pt{}});
            const float stroke = static_cast<float>(static_cast<double>(drawing.bold_strength) * state.font_size / 1e6);
            TRY(emit_text(state, canvas::DrawSyntheticBoldGlyphRun{origin[0], origin[1], std::move(ids),
                                                                   std::move(advances), offsets, pt_from_f32(stroke)}));
        } else {
            TRY(emit_text(state, canvas::DrawGlyphRun{origin[0], origin[1], std::move(ids), std::move(advances),
                                                      m[0] * th, m[1] * th, m[2], m[3]}));
        }
        return true;
    }

    // Unicode text in the font named on the canvas, laid out by the painter.
    PdfRasterResult<Unit> draw_text(const PdfGraphicsState& state, const std::string& text) {
        if (text.empty() || invisible(state.render_mode)) return Unit{};
        set_text_mode(state.render_mode);
        const PdfMatrix m = text_rendering_matrix(state);
        const float th = std::max(state.horizontal_scaling, 0.0f);
        const bool upright = std::fabs(m[1]) <= 0.0001f && std::fabs(m[2]) <= 0.0001f && m[0] > 0 && m[3] > 0;
        if (!upright || std::fabs(th - 1.0f) > 0.0001f || std::fabs(m[0] - m[3]) > 0.0001f * std::fabs(m[3])) {
            const auto origin = text_origin(m, state.rise, false);
            set_font_size(state.font_size);
            return emit_text(state,
                             canvas::DrawStringTransformed{origin[0], origin[1], text, m[0] * th, m[1] * th, m[2], m[3]});
        }
        const float size = std::max(state.font_size * m[3], 0.01f);
        const auto origin = text_origin(m, state.rise, true);
        set_font_size(size);
        return emit_text(state, canvas::DrawString{origin[0], canvas::pt_sub(origin[1], pt_from_f32(size)), text});
    }

    // A text draw; in a clip mode it is also kept for the clip the text object sets at its end,
    // as commands that add the outlines without painting them.
    PdfRasterResult<Unit> emit_text(const PdfGraphicsState& state, CanvasCommand draw) {
        const std::uint8_t mode = state.render_mode;
        if (clips_text(mode)) {
            text_clip_.push_back(canvas::SetFontName{state.font_name});
            text_clip_.push_back(canvas::SetFontSize{state_.emitted.font_size});
            text_clip_.push_back(canvas::SetTextRenderingMode{7});
            text_clip_.push_back(draw);
        }
        const bool fill_in_pattern = fills_text(mode) && state.fill_pattern;
        const bool stroke_in_pattern = strokes_text(mode) && state.stroke_pattern;
        if (!fill_in_pattern && !stroke_in_pattern) {
            emit(std::move(draw));
            return Unit{};
        }
        // A fill or stroke in a pattern is the pattern seen through the glyphs' fill or stroke;
        // the rest of the mode is drawn as usual.
        const canvas::SetFontName font{state.font_name};
        const canvas::SetFontSize size{state_.emitted.font_size};
        if (fill_in_pattern) {
            TRY(draw_pattern_through(*state.fill_pattern, state.fill_color, opacity()[0], reachable_area(),
                                     {font, size, draw}));
        }
        if (stroke_in_pattern) {
            std::vector<CanvasCommand> outline = stroke_style();
            outline.insert(outline.end(), {canvas::SetTextRenderingMode{1}, font, size, draw});
            TRY(draw_pattern_through(*state.stroke_pattern, state.stroke_color, opacity()[1], reachable_area(),
                                     std::move(outline)));
        }
        const std::uint8_t rest = text_mode(fills_text(mode) && !fill_in_pattern, strokes_text(mode) && !stroke_in_pattern,
                                            clips_text(mode));
        if (!invisible(rest)) {
            set_text_mode(rest);
            emit(std::move(draw));
        }
        return Unit{};
    }

    // ET: the outlines of the text shown in clip modes intersect the clip.
    void end_text() {
        if (text_clip_.empty()) return;
        emit(canvas::ClipPath{false});
        state_.clip = clip_node(std::move(text_clip_), false, state_.clip);
        text_clip_.clear();
    }

    // Code by code, each at its own position, for fonts without glyph ids.
    PdfRasterResult<bool> draw_text_per_code(std::span<const pdfread::CharacterCode> codes,
                                             std::span<const float> code_widths, const PdfFont& font) {
        if (codes.empty()) return false;
        PdfGraphicsState copy = state_;
        bool drew = false;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const std::string text = pdfread::character_code_text(font, codes[i]);
            if (!text.empty()) {
                TRY(draw_text(copy, text));
                drew = true;
            }
            advance_text_matrix(copy, code_widths[i], writes_vertically(&font));
        }
        return drew;
    }

    // Type3 glyphs: each code's procedure drawn as a form under the font matrix at the pen, in the
    // font's resources; the invisible modes draw nothing.
    PdfRasterResult<Unit> draw_type3_glyphs(std::span<const pdfread::CharacterCode> codes, std::span<const float> code_widths,
                                            const pdfread::PdfFontDrawing& drawing) {
        if (state_.render_mode == 3 || state_.render_mode == 7) return Unit{};
        const PdfMatrix ctm = state_.ctm;
        const PdfMatrix size{state_.font_size * std::max(state_.horizontal_scaling, 0.0f), 0, 0, state_.font_size, 0,
                             state_.rise};
        PdfGraphicsState pen = state_;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const std::optional<PdfObjectId> procedure =
                codes[i].code < drawing.type3_procedures.size() ? drawing.type3_procedures[codes[i].code] : std::nullopt;
            const pdfread::PdfStream* stream = nullptr;
            if (procedure) {
                if (auto object = pdfread::pdf_get_object(ctx_.document.objects, *procedure); object.is_ok())
                    stream = object.value()->as_stream();
            }
            if (stream != nullptr) {
                const PdfMatrix at_pen = pdf_matrix_multiply(size, pdf_matrix_multiply(pen.text_matrix, ctm));
                state_.ctm = pdf_matrix_multiply(drawing.type3_matrix, at_pen);
                auto drawn = draw_form(*procedure, *stream, drawing.type3_resources ? &*drawing.type3_resources : nullptr);
                state_.ctm = ctm;
                TRY(std::move(drawn));
            }
            advance_text_matrix(pen, code_widths[i], false);
        }
        return Unit{};
    }

    PdfRasterResult<Unit> show_string(const PdfObject& operand) {
        const PdfFont* font = current_font();
        const pdfread::PdfString* string = operand.as_string();
        std::optional<std::vector<pdfread::CharacterCode>> codes;
        if (string != nullptr && font != nullptr) codes = pdfread::split_character_codes(string->bytes, *font);
        const bool coded = codes.has_value();
        const std::vector<float> widths = coded ? code_advances(state_, *font, *codes) : std::vector<float>();
        const bool procedures = coded && !font->drawing.type3_procedures.empty();
        if (procedures) TRY(draw_type3_glyphs(*codes, widths, font->drawing));
        bool drawn = procedures;
        if (!drawn && coded) drawn = TRY(draw_glyph_run(state_, *codes, widths, font));
        std::string text;
        if (!drawn && coded) drawn = TRY(draw_text_per_code(*codes, widths, *font));
        if (!drawn || string == nullptr) text = pdfread::text_operand_unicode(operand, font).value_or(std::string());
        if (!drawn) TRY(draw_text(state_, text));
        float tx = 0;
        if (coded) {
            for (const float w : widths) tx += w;
        } else {
            tx = unicode_text_advance(state_, font, text);
        }
        advance_text_matrix(state_, tx, writes_vertically(font));
        return Unit{};
    }

    PdfRasterResult<Unit> show_text_array(const std::vector<PdfObject>& operands) {
        const PdfArray* array = operands.empty() ? nullptr : operands[0].as_array();
        if (array == nullptr) return Unit{};
        for (const PdfObject& element : *array) {
            if (element.as_string() != nullptr) {
                TRY(show_string(element));
            } else if (const auto n = pdfread::pdf_operand_to_f32(element)) {
                const bool vertical = writes_vertically(current_font());
                const float scaling = vertical ? 1.0f : std::max(state_.horizontal_scaling, 0.0f);
                advance_text_matrix(state_, -(*n / 1000) * state_.font_size * scaling, vertical);
            }
        }
        return Unit{};
    }

    PdfRasterResult<Unit> show_text(const std::vector<PdfObject>& operands) {
        if (operands.empty()) return Unit{};
        return show_string(operands[0]);
    }

    void text_move(float tx, float ty) {
        state_.text_line_matrix = pdf_matrix_multiply({1, 0, 0, 1, tx, ty}, state_.text_line_matrix);
        state_.text_matrix = state_.text_line_matrix;
    }

    PdfRasterResult<Unit> draw_xobject(const std::vector<PdfObject>& operands);
    // `resources` stands in for the form's own: a Type3 font's, for its glyphs.
    PdfRasterResult<Unit> draw_form(PdfObjectId id, const pdfread::PdfStream& form, const PdfObject* resources = nullptr);
    void draw_image(PdfObjectId id, const pdfread::PdfStream& image);
    void draw_inline_image(const std::vector<PdfObject>& operands);
    PdfImageContext image_context();
    void place_image(const std::string& key);

    PdfRasterResult<Unit> step(Op op, const std::vector<PdfObject>& operands) {
        if (uncoloured_ && op >= Op::FillGray && op <= Op::StrokeColor) return Unit{};
        switch (op) {
            case Op::Save:
                stack_.push_back(state_);
                emit(canvas::SaveState{});
                break;
            case Op::Restore:
                // Without a level of its own the stream cannot undo its caller's save.
                if (stack_.empty()) break;
                if (open_mask_ && open_mask_->depth == stack_.size()) close_soft_mask();
                state_ = std::move(stack_.back());
                stack_.pop_back();
                emit(canvas::RestoreState{});
                // Levels a closed mask opened again hold the state of when it closed.
                if (resync_depth_ && stack_.size() >= *resync_depth_) {
                    sync_painter_state(state_.blend);
                    if (stack_.size() == *resync_depth_) resync_depth_.reset();
                }
                if (!open_mask_ && wanted_mask()) open_soft_mask();
                break;
            case Op::Concat:
                if (auto m = operands_f32<6>(operands)) state_.ctm = pdf_matrix_multiply(*m, state_.ctm);
                break;
            case Op::LineWidth: set_line_width(operands); break;
            case Op::LineCap: set_line_cap(operands); break;
            case Op::LineJoin: set_line_join(operands); break;
            case Op::MiterLimit: set_miter_limit(operands); break;
            case Op::Dash: set_dash(operands); break;
            case Op::ExtGState: return set_ext_gstate(operands);
            case Op::FillGray: set_device_color(true, DeviceColorKind::Gray, operands); break;
            case Op::StrokeGray: set_device_color(false, DeviceColorKind::Gray, operands); break;
            case Op::FillRgb: set_device_color(true, DeviceColorKind::Rgb, operands); break;
            case Op::StrokeRgb: set_device_color(false, DeviceColorKind::Rgb, operands); break;
            case Op::FillCmyk: set_device_color(true, DeviceColorKind::Cmyk, operands); break;
            case Op::StrokeCmyk: set_device_color(false, DeviceColorKind::Cmyk, operands); break;
            case Op::FillSpace: set_color_space(true, operands); break;
            case Op::StrokeSpace: set_color_space(false, operands); break;
            case Op::FillColor: set_space_color(true, operands); break;
            case Op::StrokeColor: set_space_color(false, operands); break;
            case Op::MoveTo:
                if (auto p = operands_f32<2>(operands)) path_move((*p)[0], (*p)[1]);
                break;
            case Op::LineTo:
                if (auto p = operands_f32<2>(operands)) path_line((*p)[0], (*p)[1]);
                break;
            case Op::CurveTo:
                if (auto p = operands_f32<6>(operands)) path_curve((*p)[0], (*p)[1], (*p)[2], (*p)[3], (*p)[4], (*p)[5]);
                break;
            case Op::CurveToV:
                if (auto p = operands_f32<4>(operands))
                    path_curve(current_[0], current_[1], (*p)[0], (*p)[1], (*p)[2], (*p)[3]);
                break;
            case Op::CurveToY:
                if (auto p = operands_f32<4>(operands)) path_curve((*p)[0], (*p)[1], (*p)[2], (*p)[3], (*p)[2], (*p)[3]);
                break;
            case Op::ClosePath: path_.push_back(canvas::ClosePath{}); break;
            case Op::Rect:
                if (auto r = operands_f32<4>(operands)) {
                    const auto [x, y, w, h] = *r;
                    path_move(x, y);
                    path_line(x + w, y);
                    path_line(x + w, y + h);
                    path_line(x, y + h);
                    path_.push_back(canvas::ClosePath{});
                    current_ = {x, y};
                }
                break;
            case Op::Clip: pending_clip_ = false; break;
            case Op::ClipEvenOdd: pending_clip_ = true; break;
            case Op::EndPath: end_path(); break;
            case Op::Fill: return paint({canvas::Fill{}}, false);
            case Op::FillEvenOdd: return paint({canvas::FillEvenOdd{}}, false);
            case Op::Stroke: return paint({canvas::Stroke{}}, true);
            case Op::CloseStroke: return paint({canvas::ClosePath{}, canvas::Stroke{}}, true);
            case Op::FillStroke: return paint({canvas::FillStroke{}}, true);
            case Op::FillStrokeEvenOdd: return paint({canvas::FillStrokeEvenOdd{}}, true);
            case Op::CloseFillStroke: return paint({canvas::ClosePath{}, canvas::FillStroke{}}, true);
            case Op::CloseFillStrokeEvenOdd: return paint({canvas::ClosePath{}, canvas::FillStrokeEvenOdd{}}, true);
            case Op::BeginText:
                state_.text_matrix = state_.text_line_matrix = kIdentityMatrix;
                text_clip_.clear();
                break;
            case Op::EndText: end_text(); break;
            case Op::Leading:
                if (auto v = operand_f32(operands, 0)) state_.leading = *v;
                break;
            case Op::CharSpacing:
                if (auto v = operand_f32(operands, 0)) state_.char_spacing = *v;
                break;
            case Op::WordSpacing:
                if (auto v = operand_f32(operands, 0)) state_.word_spacing = *v;
                break;
            case Op::HScale:
                if (auto v = operand_f32(operands, 0)) state_.horizontal_scaling = positive_or_zero(*v / 100);
                break;
            case Op::Rise:
                if (auto v = operand_f32(operands, 0)) state_.rise = *v;
                break;
            case Op::RenderMode: {
                const std::int64_t* v = operands.empty() ? nullptr : operands[0].as_integer();
                if (v != nullptr) state_.render_mode = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v, 0, 7));
                break;
            }
            case Op::Font: set_font(operands); break;
            case Op::TextMove:
                if (auto t = operands_f32<2>(operands)) text_move((*t)[0], (*t)[1]);
                break;
            case Op::TextMoveLeading:
                if (auto t = operands_f32<2>(operands)) {
                    state_.leading = -(*t)[1];
                    text_move((*t)[0], (*t)[1]);
                }
                break;
            case Op::NextLine: text_move(0, -state_.leading); break;
            case Op::TextMatrix:
                if (auto m = operands_f32<6>(operands)) state_.text_matrix = state_.text_line_matrix = *m;
                break;
            case Op::ShowText: return show_text(operands);
            case Op::ShowTextArray: return show_text_array(operands);
            // ISO 32000-1 §9.4.3: ' is T* then Tj; " sets Tw and Tc from its first two operands first.
            case Op::NextLineShowText:
                if (operands.empty()) break;
                text_move(0, -state_.leading);
                return show_string(operands[0]);
            case Op::NextLineSpacedShowText: {
                const auto spacing = operands_f32<2>(operands);
                if (operands.size() < 3 || !spacing) break;
                state_.word_spacing = (*spacing)[0];
                state_.char_spacing = (*spacing)[1];
                text_move(0, -state_.leading);
                return show_string(operands[2]);
            }
            case Op::XObject: return draw_xobject(operands);
            case Op::Shade: shade(operands); break;
            case Op::InlineImage: draw_inline_image(operands); break;
        }
        return Unit{};
    }

    // BMC, BDC and EMC: the levels of marked content, and where content hidden by default
    // begins and ends.
    void mark_content(std::string_view op, const std::vector<PdfObject>& operands) {
        if (op == "BMC" || op == "BDC") {
            ++marked_depth_;
            if (!hidden_from_ && op == "BDC" && ctx_.hidden_content.hides_marked(operands, &res_.properties))
                hidden_from_ = marked_depth_;
        } else if (op == "EMC" && marked_depth_ > 0) {
            if (hidden_from_ == marked_depth_) hidden_from_.reset();
            --marked_depth_;
        }
    }

    // Hidden content paints nothing; what it does to the graphics state, the clip and the text
    // position stays.
    PdfRasterResult<Unit> step_hidden(Op op, const std::vector<PdfObject>& operands) {
        switch (op) {
            case Op::Fill:
            case Op::FillEvenOdd:
            case Op::Stroke:
            case Op::CloseStroke:
            case Op::FillStroke:
            case Op::FillStrokeEvenOdd:
            case Op::CloseFillStroke:
            case Op::CloseFillStrokeEvenOdd: end_path(); return Unit{};
            case Op::XObject:
            case Op::Shade:
            case Op::InlineImage: return Unit{};
            case Op::ShowText:
            case Op::ShowTextArray:
            case Op::NextLineShowText:
            case Op::NextLineSpacedShowText: {
                // Shown invisibly: the pen moves, and text that clips still clips.
                const std::uint8_t mode = state_.render_mode;
                state_.render_mode = mode >= 4 ? 7 : 3;
                auto shown = step(op, operands);
                state_.render_mode = mode;
                return shown;
            }
            default: return step(op, operands);
        }
    }

    PdfPageContext& ctx_;
    const PdfPageResources& res_;
    PdfGraphicsState& state_;
    std::vector<PdfGraphicsState>& stack_;
    std::vector<CanvasCommand>& out_;
    std::vector<CanvasCommand> path_;  // built since the last painting operator
    std::optional<bool> pending_clip_;  // even-odd rule of a W or W* waiting for the painting
    std::vector<CanvasCommand> text_clip_;  // the clip-mode text of the open text object
    std::array<float, 2> current_{0, 0};
    PdfMatrix stream_ctm_;  // the ctm the stream started with: the space of its patterns
    struct OpenMask {
        std::size_t start;  // the first command drawn through the mask
        std::size_t depth;  // the save level it opened at
        std::shared_ptr<const PdfSoftMask> mask;
        std::shared_ptr<const PdfClipNode> clip;  // the clips in force when it opened
    };
    std::optional<OpenMask> open_mask_;
    std::shared_ptr<const PdfSoftMask> inherited_mask_;
    std::optional<std::size_t> resync_depth_;
    bool uncoloured_ = false;  // the cell of an uncoloured pattern: its colour operators are ignored
    std::size_t marked_depth_ = 0;
    std::optional<std::size_t> hidden_from_;  // the marked-content level hidden content began at
};

PdfRasterResult<Unit> Interpreter::draw_xobject(const std::vector<PdfObject>& operands) {
    const auto name = name_operand(operands);
    if (!name) return Unit{};
    const auto found = res_.xobjects.find(*name);
    if (found == res_.xobjects.end()) return Unit{};
    const PdfObjectId id = found->second;
    auto object = pdfread::pdf_get_object(ctx_.document.objects, id);
    if (object.is_err()) return raster_err(pdf_raster_read_error(object.error()));
    const pdfread::PdfStream* stream = object.value()->as_stream();
    if (stream == nullptr)
        return raster_err(pdf_raster_read_error(pdfread::PdfReadError::unexpected_type(pdfread::kExpectStream)));
    if (const PdfObject* oc = pdfread::dictionary_get(stream->dict, "OC"); oc && ctx_.hidden_content.hides(*oc))
        return Unit{};
    if (pdfread::dictionary_name_is(stream->dict, "Subtype", "Form")) return draw_form(id, *stream);
    if (pdfread::dictionary_name_is(stream->dict, "Subtype", "Image")) draw_image(id, *stream);
    return Unit{};
}

// Converted once per call; a stencil mask once per colour it paints in. An image that cannot be
// converted draws nothing.
void Interpreter::draw_image(PdfObjectId id, const pdfread::PdfStream& image) {
    std::string key = "pdf-image:" + object_id_text(id);
    const pdfread::PdfObject* stencil = pdfread::resolved_entry(ctx_.document.objects, image.dict, "ImageMask");
    const bool is_stencil = stencil != nullptr && stencil->as_bool() != nullptr && *stencil->as_bool();
    if (is_stencil) {
        const canvas::Color& c = state_.fill_color;
        key += ":" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
    if (const auto space = pdf_image_resource_space_name(ctx_.document, image.dict)) {
        const auto found = res_.color_spaces.find(lossy_utf8(*space));
        key += "@" + (found != res_.color_spaces.end() ? found->second.source : std::string("none"));
    }
    const auto decoded = ctx_.images.find_or_make(key, [&]() -> std::shared_ptr<const raster::DecodedImage> {
        auto converted = decode_pdf_image(ctx_.document, image, image_context());
        if (converted.is_err()) {
            ctx_.image_failures.insert_or_assign(key, std::move(converted).error());
            return nullptr;
        }
        return std::make_shared<const raster::DecodedImage>(std::move(converted).value());
    });
    if (decoded) {
        place_image(key);
    } else if (const auto failure = ctx_.image_failures.find(key); failure != ctx_.image_failures.end()) {
        ctx_.leave_out("image XObject " + object_number_text(id) + " not drawn: " + failure->second);
    }
}

PdfImageContext Interpreter::image_context() {
    PdfImageContext context;
    context.stencil_color = state_.fill_color;
    context.scope = &ctx_.scope;
    context.resource_color_space = [this](std::string_view name) -> std::optional<PdfColorSpace> {
        const auto found = res_.color_spaces.find(lossy_utf8(name));
        if (found == res_.color_spaces.end() || !found->second.space) return std::nullopt;
        return *found->second.space;
    };
    return context;
}

// BI's key and value pairs, then the data: drawn once, where it stands.
void Interpreter::draw_inline_image(const std::vector<PdfObject>& operands) {
    if (operands.empty()) return;
    const pdfread::PdfString* data = operands.back().as_string();
    if (data == nullptr) return;
    PdfDictionary dict;
    for (std::size_t i = 0; i + 2 < operands.size(); i += 2) {
        if (const pdfread::PdfName* key = operands[i].as_name()) dict.insert_or_assign(key->bytes, operands[i + 1]);
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data->bytes.data()), data->bytes.size());
    auto decoded = decode_pdf_inline_image(ctx_.document, dict, bytes, image_context());
    if (decoded.is_err()) {
        ctx_.leave_out("inline image not drawn: " + decoded.error());
        return;
    }
    const std::string key = "pdf-inline-image:" + std::to_string(ctx_.made_images++);
    ctx_.images.insert(key, std::make_shared<const raster::DecodedImage>(std::move(decoded).value()));
    place_image(key);
}

// The image's unit square under the ctm: a plain rectangle when upright, else drawn under the
// ctm itself (rotated, skewed or mirrored).
void Interpreter::place_image(const std::string& key) {
    const PdfMatrix& m = state_.ctm;
    const float h = ctx_.page_height;
    if (std::fabs(m[1]) <= 0.0001f && std::fabs(m[2]) <= 0.0001f && m[0] > 0 && m[3] > 0) {
        emit(canvas::DrawImage{pt_from_f32(m[4]), pt_from_f32(h - (m[3] + m[5])), pt_from_f32(m[0]), pt_from_f32(m[3]),
                               SharedString(key), false, std::nullopt});
        return;
    }
    const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
    emit(canvas::SaveState{});
    emit(concat_matrix(m));
    emit(canvas::DrawImage{Pt{}, pt_from_f32(h - 1), pt_from_f32(1), pt_from_f32(1), SharedString(key), false,
                           std::nullopt});
    emit(canvas::RestoreState{});
}

PdfRasterResult<Unit> Interpreter::draw_form(PdfObjectId id, const pdfread::PdfStream& form, const PdfObject* resources) {
    if (ctx_.active_forms.contains(id) || ctx_.active_forms.size() >= ctx_.limits.max_form_depth) return Unit{};
    const std::string what = "form XObject " + object_number_text(id);
    auto decoded = pdfread::pdf_decode_stream(form, &ctx_.scope);
    if (decoded.is_err()) return pdf_leave_out(ctx_, what + " not drawn", decoded.error());
    pdfread::PdfContentReader operations(decoded.value(), &ctx_.scope, pdfread::InlineImageData::Kept);

    PdfPageResources merged = res_;
    if (const PdfObject* own = resources ? resources : pdfread::dictionary_get(form.dict, "Resources")) {
        PdfPageResources loaded = TRY(load_pdf_resources(ctx_, *own, id));
        for (auto& [key, font] : loaded.fonts) merged.fonts.insert_or_assign(key, std::move(font));
        for (auto& [key, ref] : loaded.xobjects) merged.xobjects.insert_or_assign(key, ref);
        for (auto& [key, gs] : loaded.ext_gstates) merged.ext_gstates.insert_or_assign(key, std::move(gs));
        for (auto& [key, space] : loaded.color_spaces) merged.color_spaces.insert_or_assign(key, std::move(space));
        for (auto& [key, shading] : loaded.shadings) merged.shadings.insert_or_assign(key, std::move(shading));
        for (auto& [key, pattern] : loaded.patterns) merged.patterns.insert_or_assign(key, std::move(pattern));
        for (auto& [key, list] : loaded.properties) merged.properties.insert_or_assign(key, std::move(list));
    }
    const PdfMatrix matrix = matrix_entry(ctx_.document, form.dict);

    PdfGraphicsState child = state_;
    child.ctm = pdf_matrix_multiply(matrix, state_.ctm);
    const std::optional<raster::GroupCompositing> group = transparency_group(ctx_.document, form.dict);
    if (group) {
        // ISO 32000-1 11.6.6: the group's content starts at alpha 1, Normal and no soft mask; the
        // group as a whole is composited under those in force at Do.
        child.ext_alpha = child.inherited_alpha = {1, 1};
        child.blend = canvas::BlendMode::Normal;
        child.soft_mask = nullptr;
    }
    const PdfObject* bbox_value = pdfread::dictionary_get(form.dict, "BBox");
    const auto bbox = bbox_value ? pdf_leading_numbers<4>(ctx_.document, *bbox_value) : std::nullopt;
    // Drawn straight onto its backdrop a group gives the same pixels unless it is isolated, knocks
    // out, or is composited as a whole at less than full opacity or in another blend mode.
    const bool offscreen = group && (group->isolated || group->knockout || opacity()[0] < 1.0f ||
                                     state_.blend != canvas::BlendMode::Normal);

    // The form runs inside a save and restore of its own, clipped to its BBox.
    emit(canvas::SaveState{});
    if (bbox) clip_to_rect(child.ctm, *bbox);
    if (group && !offscreen && opacity() != std::array<float, 2>{1, 1}) emit(canvas::SetOpacity{1, 1});
    std::vector<CanvasCommand> group_commands;
    std::vector<PdfGraphicsState> form_stack;
    ctx_.active_forms.insert(id);
    Interpreter nested(ctx_, merged, child, form_stack, offscreen ? group_commands : out_);
    nested.uncoloured_ = uncoloured_;
    // A group's layer starts from the painter's defaults.
    if (offscreen) nested.sync_painter_state(canvas::BlendMode::Normal);
    auto result = nested.run(operations);
    ctx_.active_forms.erase(id);
    TRY(std::move(result));
    // Levels the form left open close with it.
    std::vector<CanvasCommand>& levels = offscreen ? group_commands : out_;
    levels.insert(levels.end(), form_stack.size(), canvas::RestoreState{});
    if (offscreen) {
        const std::string group_id = "pdf-group:" + std::to_string(ctx_.soft_mask_groups++);
        if (*group != raster::GroupCompositing{}) ctx_.groups.emplace(group_id, *group);
        const Pt w = pt_from_f32(ctx_.page_width), h = pt_from_f32(ctx_.page_height);
        emit(canvas::DefineIsolatedForm{group_id, w, h, std::move(group_commands)});
        emit(canvas::DrawForm{Pt{}, Pt{}, w, h, group_id});
    }
    emit(canvas::RestoreState{});
    if (operations.error()) return pdf_leave_out(ctx_, what + " drawn only up to an error", *operations.error());
    return Unit{};
}

// The entries of an ExtGState dictionary the interpreter applies, each read directly.
PdfExtGState ext_gstate_entries(const PdfDictionary& dict) {
    PdfExtGState out;
    const auto alpha = [&](std::string_view key) -> std::optional<float> {
        const PdfObject* value = pdfread::dictionary_get(dict, key);
        if (value == nullptr) return std::nullopt;
        return opacity_unit(pdfread::pdf_operand_to_f32(*value).value_or(1.0f));
    };
    out.fill_alpha = alpha("ca");
    out.stroke_alpha = alpha("CA");
    if (const PdfObject* bm = pdfread::dictionary_get(dict, "BM")) out.blend = pdf_blend_mode(*bm);
    if (const PdfObject* smask = pdfread::dictionary_get(dict, "SMask")) out.soft_mask = *smask;
    const auto operand = [&](std::string_view key) -> std::optional<std::vector<PdfObject>> {
        const PdfObject* value = pdfread::dictionary_get(dict, key);
        if (value == nullptr) return std::nullopt;
        return std::vector<PdfObject>{*value};
    };
    out.line_width = operand("LW");
    out.line_cap = operand("LC");
    out.line_join = operand("LJ");
    out.miter_limit = operand("ML");
    // D is [dash-array phase], the operands of d.
    if (const PdfObject* dash = pdfread::dictionary_get(dict, "D"); dash && dash->as_array())
        out.dash = *dash->as_array();
    return out;
}

// A resource category resolved; a failure ends the loading, another kind counts as absent.
PdfRasterResult<const PdfDictionary*> category(const pdfread::PdfDocument& document, const PdfDictionary& resources,
                                               std::string_view key) {
    const PdfObject* value = pdfread::dictionary_get(resources, key);
    if (value == nullptr) return nullptr;
    auto resolved = pdfread::pdf_resolve_reference(document.objects, *value);
    if (resolved.is_err()) return raster_err(pdf_raster_read_error(resolved.error()));
    return resolved.value()->as_dictionary();
}

// A CIDFontType0 font finds its glyphs by CID: through the charset of a CID-keyed CFF program,
// else its CIDs are glyph ids (ISO 32000-1 §9.7.4.2).
void map_glyphs_by_cid(const fonts::SfntTableDirectory& dir, pdfread::PdfFontDrawing& drawing) {
    if (auto by_cid = fonts::cff_glyph_ids_by_cid(dir)) {
        drawing.glyph_map = pdfread::GlyphIdMapKind::Table;
        drawing.glyph_table = std::move(*by_cid);
    } else {
        drawing.glyph_map = pdfread::GlyphIdMapKind::Identity;
    }
}

// A CID font's bare CFF program as a face of its own, its glyphs found by CID; false when the
// program is something else.
bool enter_bare_cff(pdfread::PdfFontDrawing& drawing) {
    if (!drawing.cid_font_type0) return false;
    auto face = fonts::opentype_from_bare_cff(*drawing.program);
    if (!face) return false;
    const auto dir = fonts::parse_sfnt_face_tables(*face, 0);
    if (dir.is_err()) return false;
    map_glyphs_by_cid(dir.value(), drawing);
    drawing.program = std::make_shared<const std::vector<std::uint8_t>>(std::move(*face));
    return true;
}

// The font's program entered under its name (the first for a name stays).
void enter_program(EmbeddedFonts& fonts, PdfFont& font) {
    pdfread::PdfFontDrawing& drawing = font.drawing;
    // Only sfnt programs and CID fonts' bare CFF register: the glyph ids of any other would be
    // drawn in another face, so its text is drawn as Unicode text instead.
    if (drawing.program) {
        const auto sfnt = fonts::parse_sfnt_face_tables(*drawing.program, 0);
        if (sfnt.is_ok() && drawing.cid_font_type0) {
            // An OpenType program of a CIDFontType0 font (FontFile3 /OpenType).
            map_glyphs_by_cid(sfnt.value(), drawing);
        } else if (sfnt.is_err() && !enter_bare_cff(drawing)) {
            drawing.program.reset();
            drawing.name = drawing.face_name;
        }
    }
    if (drawing.program) {
        if (fonts.by_name.emplace(drawing.name, drawing.program).second) {
            fonts.order.push_back(drawing.name);
            // An installed face stands in for no embedded program of this house's Type3 aliases.
            if (!drawing.standard_substitute) fonts.first_of_face.emplace(drawing.face_name, drawing.name);
        }
    }
}

void attach_alias_program(const EmbeddedFonts& fonts, PdfFont& font) {
    pdfread::PdfFontDrawing& drawing = font.drawing;
    if (drawing.program || !drawing.own_type3_alias) return;
    const auto face = fonts.first_of_face.find(drawing.face_name);
    if (face == fonts.first_of_face.end()) return;
    drawing.name = face->second;
    drawing.program = fonts.by_name.at(face->second);
}

}  // namespace

PdfRasterResult<PdfPageResources> load_pdf_resources(PdfPageContext& context, const PdfObject& resources,
                                                     PdfObjectId owner) {
    const pdfread::PdfDocument& document = context.document;
    auto resolved = pdfread::pdf_resolve_reference(document.objects, resources);
    if (resolved.is_err()) return raster_err(pdf_raster_read_error(resolved.error()));
    const PdfDictionary* dict = resolved.value()->as_dictionary();
    PdfPageResources out;
    if (dict == nullptr) return out;
    const PdfObjectId* shared = resources.as_reference();
    if (const PdfDictionary* fonts = TRY(category(document, *dict, "Font"))) {
        for (const auto& [key, value] : *fonts) {
            auto font = pdfread::load_pdf_text_font(document, value, &context.scope, pdfread::PdfFontLoad::Drawing);
            if (font.is_err()) return raster_err(pdf_raster_read_error(font.error()));
            enter_program(context.fonts, font.value());
            out.fonts.insert_or_assign(lossy_utf8(key), std::move(font).value());
        }
        for (auto& [key, font] : out.fonts) attach_alias_program(context.fonts, font);
    }
    if (const PdfDictionary* xobjects = TRY(category(document, *dict, "XObject"))) {
        for (const auto& [key, value] : *xobjects) {
            if (const PdfObjectId* id = value.as_reference()) out.xobjects.insert_or_assign(lossy_utf8(key), *id);
        }
    }
    if (const PdfDictionary* spaces = TRY(category(document, *dict, "ColorSpace"))) {
        for (const auto& [key, value] : *spaces) {
            auto space = parse_pdf_color_space(document, value, &context.scope);
            if (space.is_err()) continue;
            const PdfObjectId* own = value.as_reference();
            std::string source = own ? object_id_text(*own) : object_id_text(shared ? *shared : owner) + "/" + key;
            out.color_spaces.insert_or_assign(
                lossy_utf8(key), PdfResourceColorSpace{std::make_shared<const PdfColorSpace>(std::move(space).value()),
                                                       std::move(source)});
        }
    }
    for (const auto& [category_name, target] : {std::pair{"Shading", &out.shadings}, std::pair{"Pattern", &out.patterns}}) {
        if (const PdfDictionary* entries = TRY(category(document, *dict, category_name))) {
            for (const auto& [key, value] : *entries) target->insert_or_assign(lossy_utf8(key), value);
        }
    }
    // Read leniently: marked content whose properties cannot be read is drawn.
    if (const PdfObject* properties = pdfread::resolved_entry(document.objects, *dict, "Properties");
        properties && properties->as_dictionary())
        out.properties = *properties->as_dictionary();
    if (const PdfDictionary* states = TRY(category(document, *dict, "ExtGState"))) {
        for (const auto& [key, value] : *states) {
            auto state = pdfread::pdf_resolve_reference(document.objects, value);
            if (state.is_err()) return raster_err(pdf_raster_read_error(state.error()));
            if (const PdfDictionary* state_dict = state.value()->as_dictionary())
                out.ext_gstates.insert_or_assign(lossy_utf8(key), ext_gstate_entries(*state_dict));
        }
    }
    return out;
}

void PdfPageContext::leave_out(std::string message) {
    if (left_out_seen.insert(message).second) left_out.push_back(std::move(message));
}

PdfRasterResult<Unit> pdf_leave_out(PdfPageContext& context, std::string_view what, const pdfread::PdfReadError& error) {
    if (pdfread::pdf_budget_exceeded(error)) return raster_err(pdf_raster_read_error(error));
    context.leave_out(std::string(what) + ": " + error.display());
    return Unit{};
}

PdfRasterResult<Unit> pdf_content_interpreter(PdfPageContext& context,
                                              pdfread::PdfContentReader& operations,
                                              const PdfPageResources& resources, PdfGraphicsState& state,
                                              std::vector<PdfGraphicsState>& stack, std::vector<CanvasCommand>& out) {
    Interpreter interpreter(context, resources, state, stack, out);
    return interpreter.run(operations);
}

}  // namespace qm::pdfcontent
