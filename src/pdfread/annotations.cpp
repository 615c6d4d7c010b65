#include "pdfread/annotations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pdfread/content_tokens.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace qm::pdfread {

namespace {

constexpr std::int64_t kHiddenFlag = 1 << 1;
constexpr std::int64_t kNoRotateFlag = 1 << 4;
constexpr std::int64_t kNoViewFlag = 1 << 5;

// The first N entries of the array under the key as finite numbers; none when one is not.
template <std::size_t N>
std::optional<std::array<double, N>> numbers_entry(const PdfDocument& document, const PdfDictionary& dict,
                                                   std::string_view key) {
    const PdfArray* array = resolved_array_entry(document.objects, dict, key);
    if (array == nullptr || array->size() < N) return std::nullopt;
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const PdfObject* element = resolve_or_null(document.objects, (*array)[i]);
        const auto v = element ? pdf_operand_to_f32(*element) : std::nullopt;
        if (!v || !std::isfinite(*v)) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

// A pop-up is the viewer's window for its parent's note, shown by the viewer itself, not part of the page.
bool is_popup(const PdfDocument& document, const PdfDictionary& annotation) {
    const PdfObject* subtype = resolved_entry(document.objects, annotation, "Subtype");
    const PdfName* name = subtype ? subtype->as_name() : nullptr;
    return name != nullptr && name->bytes == "Popup";
}

// The normal appearance: the N entry's stream, or with states the one the AS entry names.
std::optional<PdfObjectId> normal_appearance(const PdfDocument& document, const PdfDictionary& annotation) {
    const PdfDictionary* ap = resolved_dictionary_entry(document.objects, annotation, "AP");
    const PdfObject* normal = ap ? dictionary_get(*ap, "N") : nullptr;
    if (normal == nullptr) return std::nullopt;
    if (const PdfObject* resolved = resolve_or_null(document.objects, *normal); resolved && resolved->as_dictionary()) {
        const PdfObject* state = resolved_entry(document.objects, annotation, "AS");
        const PdfName* name = state ? state->as_name() : nullptr;
        normal = name ? dictionary_get(*resolved->as_dictionary(), name->bytes) : nullptr;
    }
    const PdfObjectId* id = normal ? normal->as_reference() : nullptr;
    if (id == nullptr) return std::nullopt;
    const PdfObject* stream = resolve_or_null(document.objects, *normal);
    if (stream == nullptr || stream->as_stream() == nullptr) return std::nullopt;
    return *id;
}

// The matrix that scales and moves the form's box, under its own Matrix, onto the rectangle.
std::optional<std::array<double, 6>> fitting_matrix(const PdfDocument& document, const PdfDictionary& form,
                                                    const std::array<double, 4>& rect) {
    const auto bbox = numbers_entry<4>(document, form, "BBox");
    if (!bbox) return std::nullopt;
    const auto m = numbers_entry<6>(document, form, "Matrix").value_or(std::array<double, 6>{1, 0, 0, 1, 0, 0});
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [x, y] : {std::pair{(*bbox)[0], (*bbox)[1]}, std::pair{(*bbox)[2], (*bbox)[1]},
                               std::pair{(*bbox)[0], (*bbox)[3]}, std::pair{(*bbox)[2], (*bbox)[3]}}) {
        const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
        x0 = std::min(x0, tx), y0 = std::min(y0, ty), x1 = std::max(x1, tx), y1 = std::max(y1, ty);
    }
    if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return std::nullopt;
    const double rx0 = std::min(rect[0], rect[2]), ry0 = std::min(rect[1], rect[3]);
    const double sx = (std::max(rect[0], rect[2]) - rx0) / (x1 - x0), sy = (std::max(rect[1], rect[3]) - ry0) / (y1 - y0);
    return std::array<double, 6>{sx, 0, 0, sy, rx0 - x0 * sx, ry0 - y0 * sy};
}

// The matrix followed by counter-clockwise quarter turns about the rectangle's upper-left corner,
// which undo the page's clockwise turns: the appearance shows upright from that corner.
std::array<double, 6> upright_on_turned_page(std::array<double, 6> m, const std::array<double, 4>& rect, int turns) {
    const double px = std::min(rect[0], rect[2]), py = std::max(rect[1], rect[3]);
    for (int turn = 0; turn < turns; ++turn)
        m = {-m[1], m[0], -m[3], m[2], px + py - m[5], py - px + m[4]};
    return m;
}

}  // namespace

std::vector<PdfAnnotationAppearance> pdf_page_annotation_appearances(const PdfDocument& document, PdfObjectId page,
                                                                     const PdfHiddenContent& hidden) {
    std::vector<PdfAnnotationAppearance> out;
    const PdfObject* page_object = resolve_or_null(document.objects, PdfObject(page));
    const PdfDictionary* page_dict = page_object ? page_object->as_dictionary() : nullptr;
    const PdfArray* annots = page_dict ? resolved_array_entry(document.objects, *page_dict, "Annots") : nullptr;
    if (annots == nullptr) return out;
    const int turns = pdf_page_quarter_turns(document.objects, page);
    for (const PdfObject& entry : *annots) {
        const PdfObject* resolved = resolve_or_null(document.objects, entry);
        const PdfDictionary* annotation = resolved ? resolved->as_dictionary() : nullptr;
        if (annotation == nullptr) continue;
        const PdfObject* flags = resolved_entry(document.objects, *annotation, "F");
        const std::int64_t* bits = flags ? flags->as_integer() : nullptr;
        if ((bits && (*bits & (kHiddenFlag | kNoViewFlag))) || is_popup(document, *annotation)) continue;
        if (const PdfObject* oc = dictionary_get(*annotation, "OC"); oc && hidden.hides(*oc)) continue;
        const auto form = normal_appearance(document, *annotation);
        const auto rect = numbers_entry<4>(document, *annotation, "Rect");
        if (!form || !rect) continue;
        const PdfObject* stream = resolve_or_null(document.objects, PdfObject(*form));
        if (const auto matrix = fitting_matrix(document, stream->as_stream()->dict, *rect))
            out.push_back({*form, bits && (*bits & kNoRotateFlag) ? upright_on_turned_page(*matrix, *rect, turns) : *matrix});
    }
    return out;
}

}  // namespace qm::pdfread
