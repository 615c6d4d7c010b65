#include "pdfread/page_tree.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

#include "pdfread/content_tokens.h"
#include "pdfread/resolve.h"

namespace qm::pdfread {
namespace {

constexpr std::uint32_t kMaxParentLinks = 256;

struct IdHash {
    std::size_t operator()(PdfObjectId id) const noexcept {
        return std::hash<std::uint64_t>{}(std::uint64_t{id.number} << 16 | id.generation);
    }
};

bool is_page(const PdfDictionary& dict) { return dictionary_name_is(dict, "Type", "Page"); }

// The walk keeps its own stack, so a Kids chain of any depth cannot exhaust the call stack.
// Marking a node when it is taken from the stack, and pushing Kids in reverse, gives the order
// of the recursive walk exactly.
void walk_page_tree(PdfObjectId root, const PdfObjectTable& objects, std::vector<PdfObjectId>& pages) {
    std::unordered_set<PdfObjectId, IdHash> visited;
    std::vector<PdfObjectId> stack{root};
    while (!stack.empty()) {
        const PdfObjectId id = stack.back();
        stack.pop_back();
        if (!visited.insert(id).second) continue;
        auto node = pdf_resolve_reference(objects, PdfObject(id));
        if (node.is_err()) continue;
        const PdfDictionary* dict = node.value()->dictionary_or_stream_dictionary();
        if (dict == nullptr) continue;
        if (is_page(*dict)) {
            pages.push_back(id);
            continue;
        }
        const PdfObject* kids_value = dictionary_get(*dict, "Kids");
        const PdfArray* kids = kids_value ? kids_value->as_array() : nullptr;
        if (kids == nullptr) continue;
        for (auto kid = kids->rbegin(); kid != kids->rend(); ++kid) {
            if (const PdfObjectId* kid_id = kid->as_reference()) stack.push_back(*kid_id);
        }
    }
}


PdfResult<const PdfObject*> inherited_attribute(const PdfObjectTable& objects, PdfObjectId page, std::string_view key) {
    std::set<PdfObjectId> visited;
    PdfObjectId current = page;
    for (std::uint32_t links = 0;; ++links) {
        if (!visited.insert(current).second) return make_err(PdfReadError::parse("cycle in PDF page tree"));
        const PdfObject* object = TRY(pdf_get_object(objects, current));
        const PdfDictionary* dict = object->as_dictionary();
        if (dict == nullptr) return make_err(PdfReadError::unexpected_type(kExpectDictionary));
        if (const PdfObject* value = dictionary_get(*dict, key)) return value;
        const PdfObject* parent = dictionary_get(*dict, "Parent");
        if (parent == nullptr) return make_err(PdfReadError::unexpected_type(kExpectDictionaryKey));
        const PdfObjectId* parent_id = parent->as_reference();
        if (parent_id == nullptr) return make_err(PdfReadError::unexpected_type(kExpectReference));
        if (links == kMaxParentLinks) return make_err(PdfReadError::parse("PDF page-tree inheritance limit exceeded"));
        current = *parent_id;
    }
}

}  // namespace

std::optional<PdfObjectId> pdf_page_tree_root(const PdfDocument& document) {
    const PdfObject* root = dictionary_get(document.trailer, "Root");
    if (root == nullptr || root->as_reference() == nullptr) return std::nullopt;
    auto catalog = pdf_resolve_reference(document.objects, *root);
    if (catalog.is_err()) return std::nullopt;
    const PdfDictionary* dict = catalog.value()->as_dictionary();
    const PdfObject* pages = dict ? dictionary_get(*dict, "Pages") : nullptr;
    const PdfObjectId* pages_id = pages ? pages->as_reference() : nullptr;
    if (pages_id == nullptr) return std::nullopt;
    return *pages_id;
}

PdfPageMap pdf_collect_pages(const PdfDocument& document) {
    std::vector<PdfObjectId> pages;
    if (const auto root = pdf_page_tree_root(document)) walk_page_tree(*root, document.objects, pages);
    if (pages.empty()) {
        for (const auto& [id, object] : document.objects) {
            const PdfDictionary* dict = object.dictionary_or_stream_dictionary();
            if (dict != nullptr && is_page(*dict)) pages.push_back(id);
        }
    }
    PdfPageMap map;
    for (std::uint32_t i = 0; i < pages.size(); ++i) map.emplace_hint(map.end(), i + 1, pages[i]);
    return map;
}

PdfResult<const PdfObject*> pdf_page_inherited_media_box(const PdfObjectTable& objects, PdfObjectId page) {
    return inherited_attribute(objects, page, "MediaBox");
}

PdfResult<const PdfObject*> pdf_page_inherited_resources(const PdfObjectTable& objects, PdfObjectId page) {
    return inherited_attribute(objects, page, "Resources");
}

PdfResult<const PdfObject*> pdf_page_inherited_crop_box(const PdfObjectTable& objects, PdfObjectId page) {
    return inherited_attribute(objects, page, "CropBox");
}

PdfResult<const PdfObject*> pdf_page_inherited_rotate(const PdfObjectTable& objects, PdfObjectId page) {
    return inherited_attribute(objects, page, "Rotate");
}

int pdf_page_quarter_turns(const PdfObjectTable& objects, PdfObjectId page) {
    const auto found = pdf_page_inherited_rotate(objects, page);
    const PdfObject* value = found.is_ok() ? resolve_or_null(objects, *found.value()) : nullptr;
    const std::int64_t* degrees = value ? value->as_integer() : nullptr;
    if (degrees == nullptr || *degrees % 90 != 0) return 0;
    return static_cast<int>(((*degrees / 90) % 4 + 4) % 4);
}

std::optional<std::array<float, 4>> pdf_box_numbers(const PdfObjectTable& objects, const PdfObject& box) {
    const PdfObject* value = resolve_or_null(objects, box);
    const PdfArray* array = value ? value->as_array() : nullptr;
    if (array == nullptr || array->size() < 4) return std::nullopt;
    std::array<float, 4> v{};
    for (std::size_t i = 0; i < array->size(); ++i) {
        const PdfObject* element = resolve_or_null(objects, (*array)[i]);
        const std::optional<float> number = element ? pdf_operand_to_f32(*element) : std::nullopt;
        if (!number) return std::nullopt;
        if (i < 4) v[i] = *number;
    }
    if (!std::ranges::all_of(v, [](float n) { return std::isfinite(n); })) return std::nullopt;
    return std::array<float, 4>{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

std::array<float, 4> pdf_page_visible_box(const PdfObjectTable& objects, PdfObjectId page) {
    constexpr std::array<float, 4> kLetterBox{0, 0, 612, 792};
    const auto box_of = [&](const PdfResult<const PdfObject*>& found) {
        return found.is_ok() ? pdf_box_numbers(objects, *found.value()) : std::nullopt;
    };
    const auto media = box_of(pdf_page_inherited_media_box(objects, page)).value_or(kLetterBox);
    const auto crop = box_of(pdf_page_inherited_crop_box(objects, page));
    if (!crop) return media;
    const std::array<float, 4> both{std::max(media[0], (*crop)[0]), std::max(media[1], (*crop)[1]),
                                    std::min(media[2], (*crop)[2]), std::min(media[3], (*crop)[3])};
    // A crop outside the media shows nothing useful: the media stays.
    return both[0] < both[2] && both[1] < both[3] ? both : media;
}

}  // namespace qm::pdfread
