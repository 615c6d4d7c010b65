#include "pdfread/tagged_content.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "pdfread/content_operations.h"
#include "pdfread/filters.h"
#include "pdfread/page_text.h"
#include "pdfread/page_tree.h"
#include "pdfread/print_contract.h"
#include "pdfread/resolve.h"
#include "pdfread/xmp.h"

namespace qm::pdfread {

namespace {

// Forms drawn inside forms deeper than this are not followed.
constexpr std::uint32_t kMaxFormNesting = 32;
// RoleMap steps from a custom structure type to a standard one.
constexpr std::uint32_t kMaxRoleMapSteps = 16;
// Structure elements read before the walk stops.
constexpr std::uint64_t kMaxStructureElements = 1u << 22;

bool is_text_operator(std::string_view op) { return op == "Tj" || op == "TJ" || op == "'" || op == "\""; }

// ISO 32000-1 Table 60 (path painting), sh, Do and the inline image's BI; clipping and "n"
// paint nothing.
bool is_paint_operator(std::string_view op) {
    for (std::string_view paint : {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "sh", "Do", "BI"}) {
        if (op == paint) return true;
    }
    return false;
}

struct UncoveredCounts {
    std::uint64_t text = 0;
    std::uint64_t paint = 0;

    // Forms drawn by forms multiply their counts: the sums saturate.
    UncoveredCounts& operator+=(const UncoveredCounts& other) {
        text = saturating_add(text, other.text);
        paint = saturating_add(paint, other.paint);
        return *this;
    }
    bool any() const { return text > 0 || paint > 0; }
};

// The marked content that structure elements own: the content stream (a page, or the form of
// a marked-content reference's Stm) and the MCID (ISO 32000-1 §14.7.4).
using OwnedMarks = std::set<std::pair<PdfObjectId, std::int64_t>>;

const PdfDictionary* resolved_dictionary(const PdfObjectTable& objects, const PdfDictionary* dict, std::string_view key) {
    if (dict == nullptr) return nullptr;
    const PdfObject* value = resolved_entry(objects, *dict, key);
    return value == nullptr ? nullptr : value->as_dictionary();
}

bool text_entry_present(const PdfDictionary& dict, std::string_view key) {
    const std::optional<std::string> text = dictionary_text_entry(dict, key);
    return text && !trim_white_space(*text).empty();
}

// Walks content streams for operators outside covering marked content. A form drawn outside
// it is counted once per form and the count reused for every later placement, so the work is
// bounded by the distinct content, whatever the nesting multiplies.
class ContentWalk {
public:
    ContentWalk(const PdfDocument& document, PdfReadScope& scope, const OwnedMarks& owned)
        : document_(document), scope_(scope), owned_(owned) {}

    PdfResult<UncoveredCounts> page(PdfObjectId page) {
        const std::vector<std::uint8_t> content = TRY(pdf_page_content(document_, page, &scope_));
        const PdfObject* resources_entry = TRY(pdf_page_inherited_resources(document_.objects, page));
        const PdfDictionary* resources = nullptr;
        if (resources_entry != nullptr)
            if (const PdfObject* resolved = resolve_or_null(document_.objects, *resources_entry))
                resources = resolved->as_dictionary();
        return content_counts(content, page, resources, 0);
    }

private:
    // `stream` is the page or the form whose content this is, the one its MCIDs are owned in.
    PdfResult<UncoveredCounts> content_counts(std::span<const std::uint8_t> content, PdfObjectId stream,
                                              const PdfDictionary* resources, std::uint32_t nesting) {
        const std::vector<PdfContentOperation> operations =
            TRY(parse_content_operations(content, &scope_, InlineImageData::Kept));
        UncoveredCounts counts;
        std::vector<bool> marked;  // one entry per open marked-content sequence: does it cover?
        std::size_t covering = 0;
        for (const PdfContentOperation& operation : operations) {
            const std::string_view op = operation.op;
            if (op == "BDC" || op == "BMC") {
                const bool covers = covers_content(operation, stream, resources);
                marked.push_back(covers);
                if (covers) ++covering;
            } else if (op == "EMC") {
                if (!marked.empty()) {
                    if (marked.back()) --covering;
                    marked.pop_back();
                }
            } else if (covering == 0) {
                if (is_text_operator(op)) {
                    counts += UncoveredCounts{1, 0};
                } else if (op == "Do") {
                    counts += TRY(drawn_xobject(operation, resources, nesting));
                } else if (is_paint_operator(op)) {
                    counts += UncoveredCounts{0, 1};
                }
            }
        }
        return counts;
    }

    // An artifact, or marked content that a structure element owns through its MCID (given
    // inline or in the resources' Properties); an MCID that no element names covers nothing.
    bool covers_content(const PdfContentOperation& operation, PdfObjectId stream,
                        const PdfDictionary* resources) const {
        if (operation.operands.empty()) return false;
        const PdfName* tag = operation.operands.front().as_name();
        if (tag != nullptr && tag->bytes == "Artifact") return true;
        if (operation.operands.size() < 2) return false;
        const PdfObject& properties = operation.operands[1];
        const PdfDictionary* dict = properties.as_dictionary();
        if (const PdfName* name = properties.as_name())
            dict = resolved_dictionary(document_.objects, resolved_dictionary(document_.objects, resources, "Properties"),
                                       name->bytes);
        const PdfObject* mcid = dict == nullptr ? nullptr : resolved_entry(document_.objects, *dict, "MCID");
        const std::int64_t* number = mcid == nullptr ? nullptr : mcid->as_integer();
        return number != nullptr && owned_.contains({stream, *number});
    }

    // An image is one painting operator; a form counts what it draws outside marked content.
    PdfResult<UncoveredCounts> drawn_xobject(const PdfContentOperation& operation, const PdfDictionary* resources,
                                             std::uint32_t nesting) {
        const UncoveredCounts one_paint{0, 1};
        const PdfName* name = operation.operands.empty() ? nullptr : operation.operands.front().as_name();
        const PdfDictionary* xobjects = resolved_dictionary(document_.objects, resources, "XObject");
        const PdfObject* entry = xobjects == nullptr || name == nullptr ? nullptr : dictionary_get(*xobjects, name->bytes);
        const PdfObjectId* id = entry == nullptr ? nullptr : entry->as_reference();
        const PdfObject* object = entry == nullptr ? nullptr : resolve_or_null(document_.objects, *entry);
        const PdfStream* stream = object == nullptr ? nullptr : object->as_stream();
        if (stream == nullptr) return one_paint;
        const PdfObject* subtype = dictionary_get(stream->dict, "Subtype");
        if (subtype == nullptr || subtype->as_name() == nullptr || subtype->as_name()->bytes != "Form") return one_paint;
        if (id == nullptr || nesting >= kMaxFormNesting || walking_.contains(*id)) return UncoveredCounts{};
        if (const auto known = forms_.find(*id); known != forms_.end()) return known->second;
        walking_.insert(*id);
        const std::vector<std::uint8_t> data = TRY(pdf_decode_stream(*stream, &scope_));
        const PdfDictionary* own = resolved_dictionary(document_.objects, &stream->dict, "Resources");
        const UncoveredCounts counts =
            TRY(content_counts(data, *id, own != nullptr ? own : resources, nesting + 1));
        walking_.erase(*id);
        forms_.emplace(*id, counts);
        return counts;
    }

    const PdfDocument& document_;
    PdfReadScope& scope_;
    const OwnedMarks& owned_;
    std::map<PdfObjectId, UncoveredCounts> forms_;
    std::set<PdfObjectId> walking_;
};

// Structure types through the root's RoleMap, and the walk over every element.
class StructureWalk {
public:
    StructureWalk(const PdfDocument& document, const PdfDictionary& root, PdfTaggedContentFacts& facts)
        : objects_(document.objects), role_map_(resolved_dictionary(objects_, &root, "RoleMap")), facts_(facts) {}

    void walk(const PdfDictionary& root) {
        std::vector<Pending> pending;
        check_siblings(child_elements(root, std::nullopt, pending));
        std::uint64_t visited = 0;
        while (!pending.empty() && visited < kMaxStructureElements) {
            const auto [element, page] = pending.back();
            pending.pop_back();
            ++visited;
            const std::string role = standard_type(*element);
            if (role == "Figure") {
                ++facts_.figure_count;
                if (!text_entry_present(*element, "Alt") && !text_entry_present(*element, "ActualText"))
                    ++facts_.figures_without_alternative;
            } else if (role == "Table") {
                ++facts_.table_count;
            }
            check_siblings(child_elements(*element, page, pending));
        }
    }

    OwnedMarks take_owned() { return std::move(owned_); }

private:
    // An element waiting to be walked, with the page its MCIDs are on: its own Pg, else the
    // nearest ancestor's.
    struct Pending {
        const PdfDictionary* element;
        std::optional<PdfObjectId> page;
    };

    static std::optional<PdfObjectId> reference_entry(const PdfDictionary& dict, std::string_view key) {
        const PdfObject* value = dictionary_get(dict, key);
        const PdfObjectId* id = value == nullptr ? nullptr : value->as_reference();
        return id == nullptr ? std::nullopt : std::optional<PdfObjectId>(*id);
    }

    // A kid that is an MCID, or a marked-content reference (Table 324) with its own Pg or Stm.
    void own_marked_content(const PdfObject& kid, const std::optional<PdfObjectId>& page) {
        std::optional<PdfObjectId> stream = page;
        const PdfObject* mcid = &kid;
        if (const PdfDictionary* reference = kid.as_dictionary(); reference != nullptr) {
            mcid = resolved_entry(objects_, *reference, "MCID");
            if (const auto own_page = reference_entry(*reference, "Pg")) stream = own_page;
            if (const auto form = reference_entry(*reference, "Stm")) stream = form;
        }
        const std::int64_t* number = mcid == nullptr ? nullptr : mcid->as_integer();
        if (number != nullptr && stream) owned_.insert({*stream, *number});
    }

    std::string standard_type(const PdfDictionary& element) const {
        const PdfObject* type = dictionary_get(element, "S");
        if (type == nullptr || type->as_name() == nullptr) return {};
        std::string role = type->as_name()->bytes;
        for (std::uint32_t step = 0; role_map_ != nullptr && step < kMaxRoleMapSteps; ++step) {
            const PdfObject* mapped = resolved_entry(objects_, *role_map_, role);
            if (mapped == nullptr || mapped->as_name() == nullptr || mapped->as_name()->bytes == role) break;
            role = mapped->as_name()->bytes;
        }
        return role;
    }

    // The element kids of /K in order, each one not met before queued; the marked content it
    // names is owned. Queued in reverse, so that the walk goes in document order.
    std::vector<const PdfDictionary*> child_elements(const PdfDictionary& parent,
                                                     const std::optional<PdfObjectId>& inherited_page,
                                                     std::vector<Pending>& pending) {
        std::vector<const PdfDictionary*> kids;
        const PdfObject* k = dictionary_get(parent, "K");
        if (k == nullptr) return kids;
        const std::optional<PdfObjectId> own_page = reference_entry(parent, "Pg");
        const std::optional<PdfObjectId> page = own_page ? own_page : inherited_page;
        auto take = [&](const PdfObject& item) {
            if (const PdfObjectId* id = item.as_reference(); id != nullptr && !seen_.insert(*id).second) return;
            const PdfObject* resolved = resolve_or_null(objects_, item);
            if (resolved == nullptr) return;
            const PdfDictionary* dict = resolved->as_dictionary();
            if (dict != nullptr && dict->contains("S")) {
                kids.push_back(dict);
            } else if (resolved->as_integer() != nullptr || (dict != nullptr && dict->contains("MCID"))) {
                own_marked_content(*resolved, page);
            }
        };
        if (const PdfObject* resolved = resolve_or_null(objects_, *k); resolved != nullptr && resolved->as_array()) {
            for (const PdfObject& item : *resolved->as_array()) take(item);
        } else {
            take(*k);
        }
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) pending.push_back({*it, page});
        return kids;
    }

    void check_siblings(const std::vector<const PdfDictionary*>& kids) {
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (standard_type(*kids[i]) != "Caption") continue;
            const bool table_before = i > 0 && standard_type(*kids[i - 1]) == "Table";
            const bool table_after = i + 1 < kids.size() && standard_type(*kids[i + 1]) == "Table";
            if (table_before || table_after) ++facts_.captions_beside_tables;
        }
    }

    const PdfObjectTable& objects_;
    const PdfDictionary* role_map_;
    PdfTaggedContentFacts& facts_;
    std::set<PdfObjectId> seen_;
    OwnedMarks owned_;
};

// The catalog's facts and the structure tree's; returns the marked content the tree owns.
OwnedMarks read_catalog_facts(const PdfDocument& document, PdfReadScope& scope, PdfTaggedContentFacts& facts) {
    const PdfDictionary* catalog = trailer_dictionary_entry(document, "Root");
    const PdfDictionary* info = trailer_dictionary_entry(document, "Info");
    if (info != nullptr && text_entry_present(*info, "Title")) facts.title = true;
    if (catalog == nullptr) return {};
    facts.lang = text_entry_present(*catalog, "Lang");
    if (!facts.title)
        if (const auto metadata = catalog_metadata_bytes(document, scope))
            if (const auto packet = XmpPacket::parse(*metadata))
                if (const auto title = xmp_property_value(&*packet, kDublinCoreNamespace, "title"))
                    facts.title = !trim_white_space(*title).empty();
    const PdfDictionary* root = resolved_dictionary(document.objects, catalog, "StructTreeRoot");
    if (root == nullptr) return {};
    StructureWalk structure(document, *root, facts);
    structure.walk(*root);
    return structure.take_owned();
}

}  // namespace

PdfResult<PdfTaggedContentFacts> read_pdf_tagged_content_facts(const PdfDocument& document) {
    const PdfReadLimits limits;
    PdfReadScope scope(limits);
    PdfTaggedContentFacts facts;
    const OwnedMarks owned = read_catalog_facts(document, scope, facts);
    ContentWalk walk(document, scope, owned);
    for (const auto& [number, id] : pdf_collect_pages(document)) {
        const UncoveredCounts counts = TRY(walk.page(id));
        facts.untagged_text_operators = saturating_add(facts.untagged_text_operators, counts.text);
        facts.untagged_paint_operators = saturating_add(facts.untagged_paint_operators, counts.paint);
        if (counts.any() && !facts.first_untagged_page) facts.first_untagged_page = number;
    }
    return facts;
}

}  // namespace qm::pdfread
