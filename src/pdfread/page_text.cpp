#include "pdfread/page_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "pdfread/annotations.h"
#include "pdfread/content_operations.h"
#include "pdfread/filters.h"
#include "pdfread/optional_content.h"
#include "pdfread/resolve.h"
#include "pdfread/text_fonts.h"
#include "pdfread/text_string.h"

namespace qm::pdfread {
namespace {

PdfReadError nesting_limit() { return PdfReadError::parse("content reference nesting limit exceeded"); }

void end_line(std::vector<std::uint8_t>& out) {
    if (out.empty() || out.back() != '\n') out.push_back('\n');
}

constexpr std::uint32_t kMaxFormDepth = 64;
// Gaps in units of the font size: ahead on a line past a word gap is a space, back past a back
// step too; across the line past half the size is another line.
constexpr double kWordGap = 0.1, kBackStep = 0.5, kLineStep = 0.5;
constexpr float kSpacedLetters = 0.35f;
// Glyphs drawn one by one closer than this (in units of the font size) may be letters tracked
// apart; a space is wider in all but the narrowest faces.
constexpr double kTrackingAtMost = 0.25;

bool is_one_character(std::string_view text) {
    return !text.empty() && decode_utf8_lossy_at(text, 0).length == text.size();
}

// a b c d e f in PDF order; x' = a·x + c·y + e, y' = b·x + d·y + f.
using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

// The PDF product m × n: m applied first.
Matrix multiply(const Matrix& m, const Matrix& n) {
    return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

struct Point {
    double x = 0, y = 0;
};

Point transform(const Matrix& m, double x, double y) { return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; }

std::optional<Matrix> matrix_operands(const std::vector<PdfObject>& operands) {
    if (operands.size() < 6) return std::nullopt;
    Matrix m{};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto v = pdf_operand_to_f32(operands[i]);
        if (!v) return std::nullopt;
        m[i] = *v;
    }
    return m;
}

std::optional<float> number_operand(const std::vector<PdfObject>& operands, std::size_t index) {
    return index < operands.size() ? pdf_operand_to_f32(operands[index]) : std::nullopt;
}

// The parts of the graphics state that place text (ISO 32000-1 §9.3), saved by q and around forms.
struct TextState {
    Matrix ctm = kIdentity;
    const PdfTextFont* font = nullptr;
    float size = 12;
    float char_spacing = 0, word_spacing = 0, horizontal_scaling = 1, leading = 0;
};

// A form XObject decoded once per page: its content, read anew where it is drawn (its operations
// are never all held at once), and its own fonts and XObjects when it names resources.
struct FormContent {
    std::vector<std::uint8_t> content;
    std::optional<PdfTextFonts> fonts;
    const PdfDictionary* xobjects = nullptr;
    const PdfDictionary* properties = nullptr;
};

// The resources a content stream reads: fonts by name, its XObject dictionary and the property
// lists its marked content names.
struct TextResources {
    const PdfTextFonts* fonts = nullptr;
    const PdfDictionary* xobjects = nullptr;
    const PdfDictionary* properties = nullptr;
};

// One category of a resource dictionary ("XObject", "Properties"), resolved.
const PdfDictionary* resource_category(const PdfDocument& document, const PdfObject* resources, std::string_view key) {
    const PdfObject* resolved = resources ? resolve_or_null(document.objects, *resources) : nullptr;
    const PdfDictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
    const PdfObject* category = dict ? resolved_entry(document.objects, *dict, key) : nullptr;
    return category ? category->as_dictionary() : nullptr;
}

// One page's text runs as its operators place the text (ISO 32000-1 §9.4, §9.10), the way
// plain-text extractors join glyphs: the strings in content order, a space where the pen jumps
// more than a tenth of the font size ahead on its line (or back by more than the size), a line
// feed where the text moves to another line, and form XObjects read where they are drawn. A run
// ends at a font change whose text starts a new line, so a word that changes font in mid-line
// stays whole. Text inside a marked-content sequence with an ActualText entry reads as that
// entry, once, where the sequence's first string is shown (ISO 32000-1 §14.9.4). Optional content
// hidden by default is left out.
class PageTextBuilder {
public:
    PageTextBuilder(const PdfDocument& document, PdfReadScope& scope)
        : document_(document), scope_(scope), hidden_content_(document) {}

    // The operations of one content stream at form depth `depth`, until its reader ends; a
    // reader's own error is left for the caller to read from it.
    PdfResult<Unit> walk(PdfContentReader& operations, const TextResources& resources, TextState state,
                         std::uint32_t depth) {
        std::vector<TextState> stack;
        while (const PdfContentOperation* operation = operations.next()) {
            if (++operations_ > scope_.limits->max_content_operations)
                return make_err(PdfReadError::parse(std::string(kContentOperationsExceeded)));
            TRY(apply(*operation, resources, state, stack, depth));
        }
        return Unit{};
    }

    // The page's annotation appearances after its content, each read as a form under the matrix
    // that fits it to its rectangle.
    PdfResult<Unit> walk_annotations(PdfObjectId page, const TextResources& page_resources) {
        for (const PdfAnnotationAppearance& annotation : pdf_page_annotation_appearances(document_, page, hidden_content_)) {
            const PdfDictionary xobjects{{"Appearance", PdfObject(annotation.form)}};
            TextState state;
            state.ctm = annotation.matrix;
            TRY(draw_form({make_name("Appearance")}, TextResources{page_resources.fonts, &xobjects, nullptr},
                          state, 0));
        }
        return Unit{};
    }

    std::vector<PdfTextEntry> finish() {
        finish_run();
        return std::move(runs_);
    }

private:
    PdfResult<Unit> apply(const PdfContentOperation& operation, const TextResources& resources, TextState& state,
                          std::vector<TextState>& stack, std::uint32_t depth) {
        const auto& operands = operation.operands;
        const std::string_view op = operation.op;
        if (op == "q") {
            stack.push_back(state);
        } else if (op == "Q") {
            if (!stack.empty()) {
                state = stack.back();
                stack.pop_back();
            }
        } else if (op == "cm") {
            if (const auto m = matrix_operands(operands)) state.ctm = multiply(*m, state.ctm);
        } else if (op == "BT") {
            text_matrix_ = line_matrix_ = kIdentity;
        } else if (op == "Tf") {
            font_change_ = true;
            const PdfName* name = operands.empty() ? nullptr : operands.front().as_name();
            state.font = name ? find_font(resources, lossy_utf8(name->bytes)) : nullptr;
            // As the page rasteriser reads it: 12 without a size.
            state.size = std::fabs(number_operand(operands, 1).value_or(12.0f));
        } else if (op == "Tc" || op == "Tw" || op == "TL" || op == "Tz") {
            const auto v = number_operand(operands, 0);
            if (!v) return Unit{};
            if (op == "Tc") state.char_spacing = *v;
            if (op == "Tw") state.word_spacing = *v;
            if (op == "TL") state.leading = *v;
            if (op == "Tz") state.horizontal_scaling = std::max(*v / 100, 0.0f);
        } else if (op == "Td" || op == "TD") {
            const auto tx = number_operand(operands, 0), ty = number_operand(operands, 1);
            if (!tx || !ty) return Unit{};
            if (op == "TD") state.leading = -*ty;
            next_line(*tx, *ty);
        } else if (op == "T*") {
            next_line(0, -state.leading);
        } else if (op == "Tm") {
            if (const auto m = matrix_operands(operands)) text_matrix_ = line_matrix_ = *m;
        } else if (op == "Tj") {
            if (!operands.empty()) show(operands.front(), state);
        } else if (op == "TJ") {
            if (const PdfArray* array = operands.empty() ? nullptr : operands.front().as_array()) show_array(*array, state);
        } else if (op == "'" || op == "\"") {
            // ISO 32000-1 §9.4.3: T* then the string; " sets Tw and Tc from its first operands first.
            if (operands.empty()) return Unit{};
            if (op == "\"" && operands.size() >= 3) {
                state.word_spacing = number_operand(operands, 0).value_or(state.word_spacing);
                state.char_spacing = number_operand(operands, 1).value_or(state.char_spacing);
            }
            next_line(0, -state.leading);
            line_break_ = true;
            show(operands.back(), state);
        } else if (op == "Do") {
            if (depth < kMaxFormDepth && !hidden_depth_) TRY(draw_form(operands, resources, state, depth));
        } else if (op == "BMC") {
            ++marked_depth_;
        } else if (op == "BDC") {
            ++marked_depth_;
            if (!hidden_depth_ && hidden_content_.hides_marked(operands, resources.properties)) hidden_depth_ = marked_depth_;
            if (!replacement_) begin_replacement(operands, resources);
        } else if (op == "EMC") {
            if (replacement_ && replacement_->depth == marked_depth_) replacement_.reset();
            if (hidden_depth_ == marked_depth_) hidden_depth_.reset();
            if (marked_depth_ > 0) --marked_depth_;
        }
        return Unit{};
    }

    // A BDC whose property list (inline or named in the Properties resources) has an ActualText
    // text string; a nested sequence inside one keeps the outer replacement.
    void begin_replacement(const std::vector<PdfObject>& operands, const TextResources& resources) {
        if (operands.size() < 2) return;
        const PdfObject* properties = &operands[1];
        if (const PdfName* name = properties->as_name()) {
            properties = resources.properties ? dictionary_get(*resources.properties, name->bytes) : nullptr;
            if (properties) properties = resolve_or_null(document_.objects, *properties);
        }
        const PdfDictionary* dict = properties ? properties->as_dictionary() : nullptr;
        const PdfObject* actual = dict ? resolved_entry(document_.objects, *dict, "ActualText") : nullptr;
        if (actual == nullptr || actual->as_string() == nullptr) return;
        auto text = pdf_decode_text_string(*actual);
        if (text.is_err()) return;
        replacement_ = Replacement{marked_depth_, std::move(text).value()};
    }

    const PdfTextFont* find_font(const TextResources& resources, const std::string& name) const {
        if (resources.fonts == nullptr) return nullptr;
        const auto found = resources.fonts->find(name);
        return found == resources.fonts->end() ? nullptr : &found->second;
    }

    void next_line(double tx, double ty) {
        line_matrix_ = multiply({1, 0, 0, 1, tx, ty}, line_matrix_);
        text_matrix_ = line_matrix_;
    }

    void show_array(const PdfArray& array, const TextState& state) {
        for (const PdfObject& element : array) {
            if (element.as_string() != nullptr) {
                show(element, state);
            } else if (const auto n = pdf_operand_to_f32(element)) {
                advance(-(*n / 1000.0) * state.size * state.horizontal_scaling);
            }
        }
    }

    void advance(double tx) {
        text_matrix_[4] += tx * text_matrix_[0];
        text_matrix_[5] += tx * text_matrix_[1];
    }

    // One string at the pen: its text after the separator its place calls for, and the pen
    // moved past it (ISO 32000-1 §9.4.4).
    void show(const PdfObject& operand, const TextState& state) {
        const PdfString* string = operand.as_string();
        if (string == nullptr) return;
        const Matrix placement = multiply(text_matrix_, state.ctm);
        const double th = state.horizontal_scaling;
        std::string text;
        double pen = 0, end = 0;
        // A two-byte font gives no code for a string of one byte.
        const auto codes = state.font != nullptr ? split_character_codes(string->bytes, *state.font) : std::nullopt;
        const bool coded = codes.has_value();
        if (coded && !codes->empty()) {
            // Letter spacing of more than a third of the size reads as letters spaced apart;
            // tighter tracking keeps the word.
            const bool spaced = state.char_spacing > kSpacedLetters * state.size;
            for (const CharacterCode& code : *codes) {
                const double glyph = std::max(code_width(state.font->metrics, code.cid), 0.0f) / 1000.0 * state.size * th;
                if (spaced) {
                    const std::string letter = character_code_text(*state.font, code);
                    if (!text.empty() && text.back() != ' ' && letter != " ") text += ' ';
                    text += letter;
                }
                end = pen + glyph;
                pen += glyph + (state.char_spacing + (is_space_code(state.font->metrics, code) ? state.word_spacing : 0)) * th;
            }
            if (!spaced) text = text_operand_unicode(operand, state.font).value_or(std::string());
        } else if (!coded) {
            text = text_operand_unicode(operand, state.font).value_or(std::string());
            // Without widths each character takes half the size.
            for (std::size_t i = 0; i < text.size();) {
                const DecodedCodePoint c = decode_utf8_lossy_at(text, i);
                i += c.length;
                end = pen + 0.5 * state.size * th;
                pen = end + (state.char_spacing + (c.code_point == U' ' ? state.word_spacing : 0)) * th;
            }
        }
        if (replacement_) text = std::exchange(replacement_->text, {});
        // Hidden text still moves the pen.
        if (!hidden_depth_) {
            place(text, placement, state);
            last_end_ = transform(placement, end, 0);
        }
        advance(pen);
    }

    // The separator between the text shown last and text starting at the pen, in page space
    // along and across the line of the new text.
    void place(const std::string& text, const Matrix& placement, const TextState& state) {
        const Point start = transform(placement, 0, 0);
        const double dir_x = placement[0], dir_y = placement[1];
        const double along_scale = std::sqrt(dir_x * dir_x + dir_y * dir_y);
        const double line_size = state.size * std::sqrt(placement[2] * placement[2] + placement[3] * placement[3]);
        if (text.empty()) return;
        bool new_line = std::exchange(line_break_, false);
        bool gap = false;
        std::optional<double> letter_gap;
        const bool single = is_one_character(text);
        if (last_end_ && along_scale > 0 && std::isfinite(along_scale)) {
            const double ux = dir_x / along_scale, uy = dir_y / along_scale;
            const double dx = start.x - last_end_->x, dy = start.y - last_end_->y;
            const double along = dx * ux + dy * uy, across = dy * ux - dx * uy;
            const double size = std::max(line_size, last_size_);
            const double em = state.size * state.horizontal_scaling * along_scale;
            const double word_gap = kWordGap * em;
            new_line = new_line || std::fabs(across) > kLineStep * size || !std::isfinite(across);
            // A TJ adjustment of exactly -100 stays inside the word.
            gap = along > word_gap * (1 + 1e-4) || along < -kBackStep * size;
            if (!new_line && single && last_single_ && along >= 0 && em > 0) letter_gap = along / em;
        }
        const std::optional<double> previous_letter_gap = std::exchange(previous_letter_gap_, letter_gap);
        const bool font_change = std::exchange(font_change_, false);
        if (new_line && font_change) {
            finish_run();
        } else if (new_line) {
            end_line();
        } else if (letter_gap) {
            // Glyphs placed one by one: whether the gap is a space is known once the line shows
            // how far apart its letters stand. Only three or more in a row show tracking: two
            // alone side by side are as often a one-letter word before a kerned letter.
            if (previous_letter_gap) {
                tightest_letter_gap_ = std::min({tightest_letter_gap_.value_or(*letter_gap), *previous_letter_gap, *letter_gap});
            }
            if (gap) letter_gaps_.push_back(LetterGap{run_.size(), *letter_gap});
        } else if (gap && !run_.empty() && run_.back() != ' ' && text.front() != ' ') {
            run_ += ' ';
        }
        run_ += text;
        last_size_ = line_size;
        last_single_ = single;
    }

    // Letters tracked apart (letter-spacing drawn glyph by glyph) stand as far apart as the
    // tightest pair of the line: a gap is a space only a word gap past that.
    void space_tracked_letters() {
        const double tightest = std::max(tightest_letter_gap_.value_or(0.0), 0.0);
        const double tracking = tightest < kTrackingAtMost ? tightest : 0.0;
        for (auto gap = letter_gaps_.rbegin(); gap != letter_gaps_.rend(); ++gap) {
            const bool beside_space = run_[gap->at - 1] == ' ' || run_[gap->at] == ' ';
            if (gap->em > (tracking + kWordGap) * (1 + 1e-4) && !beside_space) run_.insert(gap->at, 1, ' ');
        }
        letter_gaps_.clear();
        tightest_letter_gap_.reset();
    }

    void end_line() {
        space_tracked_letters();
        while (!run_.empty() && run_.back() == ' ') run_.pop_back();
        if (!run_.empty() && run_.back() != '\n') run_ += '\n';
    }

    void finish_run() {
        space_tracked_letters();
        if (!run_.empty()) runs_.emplace_back(std::exchange(run_, {}));
    }

    // A form that cannot be read, or only up to an error, keeps the text it showed and leaves its
    // error among the runs where it is drawn, as the page rasteriser leaves it out and goes on;
    // one of the budgets running out still ends the page.
    PdfResult<Unit> draw_form(const std::vector<PdfObject>& operands, const TextResources& resources,
                              const TextState& state, std::uint32_t depth) {
        auto read = read_form(operands, resources, state, depth);
        if (read.is_ok() || pdf_budget_exceeded(read.error())) return read;
        finish_run();
        runs_.emplace_back(std::move(read).error());
        return Unit{};
    }

    PdfResult<Unit> read_form(const std::vector<PdfObject>& operands, const TextResources& resources,
                              const TextState& state, std::uint32_t depth) {
        const PdfName* name = operands.empty() ? nullptr : operands.front().as_name();
        const PdfObject* entry = name && resources.xobjects ? dictionary_get(*resources.xobjects, name->bytes) : nullptr;
        const PdfObjectId* id = entry ? entry->as_reference() : nullptr;
        if (id == nullptr || active_forms_.contains(*id)) return Unit{};
        const PdfObject* object = TRY(pdf_get_object(document_.objects, *id));
        const PdfStream* stream = object->as_stream();
        if (stream == nullptr || !dictionary_name_is(stream->dict, "Subtype", "Form")) return Unit{};
        if (const PdfObject* oc = dictionary_get(stream->dict, "OC"); oc && hidden_content_.hides(*oc)) return Unit{};
        const FormContent& form = *TRY(form_content(*id, *stream));
        TextState inner = state;
        const PdfObject* matrix = resolved_entry(document_.objects, stream->dict, "Matrix");
        const PdfArray* numbers = matrix ? matrix->as_array() : nullptr;
        if (const auto m = numbers ? matrix_operands(*numbers) : std::nullopt) inner.ctm = multiply(*m, state.ctm);
        // A form without resources reads its caller's.
        const TextResources own = form.fonts ? TextResources{&*form.fonts, form.xobjects, form.properties} : resources;
        const Matrix text = text_matrix_, line = line_matrix_;
        active_forms_.insert(*id);
        PdfContentReader operations(form.content, &scope_);
        auto result = walk(operations, own, inner, depth + 1);
        if (result.is_ok() && operations.error()) result = make_err(*operations.error());
        active_forms_.erase(*id);
        text_matrix_ = text;
        line_matrix_ = line;
        return result;
    }

    PdfResult<const FormContent*> form_content(PdfObjectId id, const PdfStream& stream) {
        if (const auto found = forms_.find(id); found != forms_.end()) return &found->second;
        FormContent form;
        form.content = TRY(pdf_decode_stream(stream, &scope_));
        if (const PdfObject* resources = dictionary_get(stream.dict, "Resources")) {
            form.fonts = TRY(load_pdf_text_resources(document_, *resources, &scope_));
            form.xobjects = resource_category(document_, resources, "XObject");
            form.properties = resource_category(document_, resources, "Properties");
        }
        return &forms_.emplace(id, std::move(form)).first->second;
    }

    const PdfDocument& document_;
    PdfReadScope& scope_;
    Matrix text_matrix_ = kIdentity, line_matrix_ = kIdentity;
    std::optional<Point> last_end_;  // the right edge of the last glyph shown, on its baseline
    double last_size_ = 0;
    bool line_break_ = false;   // ' and " start a new line even where the leading is 0
    bool font_change_ = false;  // a Tf since the last text
    std::string run_;
    // Gaps past a word gap between glyphs shown one by one on the current line (at their byte
    // offset in the run, in units of the font size), the tightest such pair's gap, and whether
    // the text shown last was one character.
    struct LetterGap {
        std::size_t at;
        double em;
    };
    std::vector<LetterGap> letter_gaps_;
    std::optional<double> tightest_letter_gap_;
    std::optional<double> previous_letter_gap_;  // of the last pair when it was placed one by one
    bool last_single_ = false;
    std::vector<PdfTextEntry> runs_;
    // The text an open ActualText sequence stands for, until its first string takes it.
    struct Replacement {
        std::uint32_t depth;
        std::string text;
    };
    std::optional<Replacement> replacement_;
    std::uint32_t marked_depth_ = 0;
    PdfHiddenContent hidden_content_;
    std::optional<std::uint32_t> hidden_depth_;  // the marked-content level hidden content began at
    std::uint64_t operations_ = 0;
    std::set<PdfObjectId> active_forms_;
    std::map<PdfObjectId, FormContent> forms_;
};

std::vector<PdfTextEntry> single_error(PdfReadError error) {
    std::vector<PdfTextEntry> entries;
    entries.emplace_back(std::move(error));
    return entries;
}

// A failure to load the page's resources or to split its content, in the words the page
// rasteriser reports the same failure with.
PdfReadError extraction_failed(const PdfReadError& cause) {
    return PdfReadError::parse("text extraction failed: invalid configuration: pdf raster error: " + cause.display());
}

}  // namespace

PdfResult<Unit> pdf_append_content(const PdfDocument& document, const PdfObject& contents,
                                   std::vector<std::uint8_t>& out, std::uint32_t nesting, PdfReadScope& scope) {
    const std::size_t kept = out.size();
    struct Pending {
        const PdfObject* value;
        std::uint32_t nesting;
    };
    std::vector<Pending> stack{{&contents, nesting}};
    std::uint64_t parts = 0;
    const auto fail = [&](PdfReadError error) -> PdfResult<Unit> {
        out.resize(kept);
        return make_err(std::move(error));
    };
    while (!stack.empty()) {
        auto [value, level] = stack.back();
        stack.pop_back();
        if (++parts > scope.limits->max_content_parts) return fail(PdfReadError::parse(std::string(kContentPartsExceeded)));
        if (level > kMaxContentNesting) return fail(nesting_limit());
        while (const PdfObjectId* id = value->as_reference()) {
            auto found = pdf_get_object(document.objects, *id);
            if (found.is_err()) return fail(std::move(found).error());
            if (level == kMaxContentNesting) return fail(nesting_limit());
            ++level;
            value = found.value();
        }
        if (const PdfArray* array = value->as_array()) {
            for (auto element = array->rbegin(); element != array->rend(); ++element) {
                stack.push_back({&*element, level + 1});
            }
        } else if (const PdfStream* stream = value->as_stream()) {
            if (!out.empty() && out.back() != '\n') out.push_back('\n');
            auto decoded = pdf_decode_stream(*stream, &scope);
            if (decoded.is_err()) return fail(std::move(decoded).error());
            if (out.size() + decoded.value().size() > scope.limits->max_page_content_bytes) {
                return fail(PdfReadError::stream(std::string(kPageContentExceeded)));
            }
            out.insert(out.end(), decoded.value().begin(), decoded.value().end());
            end_line(out);
        } else {
            return fail(PdfReadError::unexpected_type(kExpectContentStream));
        }
    }
    return Unit{};
}

PdfResult<std::vector<std::uint8_t>> pdf_page_content(const PdfDocument& document, PdfObjectId page,
                                                      PdfReadScope* scope) {
    const PdfObject* object = TRY(pdf_get_object(document.objects, page));
    const PdfDictionary* dict = object->as_dictionary();
    if (dict == nullptr) return make_err(PdfReadError::unexpected_type(kExpectDictionary));
    std::vector<std::uint8_t> content;
    const PdfObject* contents = dictionary_get(*dict, "Contents");
    if (contents == nullptr) return content;
    const PdfReadLimits defaults;
    PdfReadScope own_scope(defaults);
    TRY(pdf_append_content(document, *contents, content, 0, scope ? *scope : own_scope));
    return content;
}

std::vector<PdfTextEntry> pdf_extract_page_text(const PdfDocument& document, std::uint32_t page_number,
                                                const PdfPageMap* pages, PdfReadScope* scope) {
    PdfPageMap collected;
    if (pages == nullptr) {
        collected = pdf_collect_pages(document);
        pages = &collected;
    }
    const auto page = pages->find(page_number);
    if (page == pages->end()) {
        return single_error(PdfReadError::parse("page " + std::to_string(page_number) + " not found"));
    }
    const PdfReadLimits defaults;
    PdfReadScope own_scope(defaults);
    if (scope == nullptr) scope = &own_scope;
    auto fonts = pdf_page_text_fonts(document, page->second, scope);
    if (fonts.is_err()) return single_error(extraction_failed(fonts.error()));
    auto content = pdf_page_content(document, page->second, scope);
    if (content.is_err()) return single_error(std::move(content).error());
    auto resources = pdf_page_inherited_resources(document.objects, page->second);
    const PdfObject* resource_object = resources.is_ok() ? resources.value() : nullptr;
    const TextResources page_resources{&fonts.value(), resource_category(document, resource_object, "XObject"),
                                       resource_category(document, resource_object, "Properties")};
    PageTextBuilder builder(document, *scope);
    PdfContentReader operations(content.value(), scope);
    if (auto walked = builder.walk(operations, page_resources, TextState{}, 0); walked.is_err())
        return single_error(std::move(walked).error());
    if (operations.error()) return single_error(extraction_failed(*operations.error()));
    if (auto walked = builder.walk_annotations(page->second, page_resources); walked.is_err())
        return single_error(std::move(walked).error());
    return builder.finish();
}

}  // namespace qm::pdfread
