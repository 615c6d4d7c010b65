#include "pdfread/print_contract.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/keyword_text.h"
#include "codec/icc.h"
#include "pdf/document_timestamp.h"
#include "pdfread/filters.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"
#include "pdfread/text_string.h"
#include "pdfread/xmp.h"

namespace qm::pdfread {

namespace {

constexpr std::uint32_t kActiveContentMaxDepth = 64;

// Keys whose mere presence makes a dictionary forbidden in a print file.
constexpr std::string_view kForbiddenKeys[] = {"JavaScript", "JS", "AA", "OpenAction", "AcroForm", "EmbeddedFiles",
                                               "OPI", "Ref"};
// Action and multimedia types (the S entry) that a print file may not hold.
constexpr std::string_view kForbiddenActions[] = {"Sound", "Movie", "Launch", "ImportData", "SubmitForm",
                                                  "JavaScript"};

bool blank(const std::optional<std::string>& text) { return !text || trim_white_space(*text).empty(); }

// Only the literal UTC form counts: the keywords the engine's option accepts ("current",
// "source-date-epoch") would make the answer depend on the clock or the environment.
bool literal_timestamp(std::string_view text) {
    return text.size() == 20 && pdf::parse_document_timestamp(text).is_ok();
}

std::optional<std::string> xmp_date_as_pdf_date(const std::optional<std::string>& xmp) {
    if (!xmp || !literal_timestamp(*xmp)) return std::nullopt;
    return pdf::pdf_date_from_timestamp_text(*xmp);
}

bool box_contains(const PdfRect& outer, const PdfRect& inner) {
    return outer[0] <= inner[0] && outer[1] <= inner[1] && inner[2] <= outer[2] && inner[3] <= outer[3];
}

bool strictly_outside(const PdfRect& box, const PdfRect& area) {
    return box[2] < area[0] || box[0] > area[2] || box[3] < area[1] || box[1] > area[3];
}

class ContractChecker {
public:
    ContractChecker(const PdfDocument& document, bool vt_mode, PdfReadScope& scope)
        : document_(document), objects_(document.objects), vt_mode_(vt_mode), scope_(scope) {}

    PrintContractResult run() {
        if (document_.version != "1.6") add("requires_pdf16");
        if (pdf_is_encrypted(document_)) add("encryption_forbidden");
        const PdfDictionary* catalog = trailer_dictionary_entry(document_, "Root");
        if (catalog == nullptr) return {{"pdfx_missing_catalog"}, std::nullopt};
        if (const PdfObject* version = dictionary_get(*catalog, "Version");
            version != nullptr && !(version->as_name() && version->as_name()->bytes == "1.6"))
            add("catalog_version");
        check_metadata_stream(*catalog);
        const auto metadata = catalog_metadata_bytes(document_, scope_);
        packet_ = XmpPacket::parse(metadata ? std::span<const std::uint8_t>(*metadata) : std::span<const std::uint8_t>());
        if (!packet_) add("metadata_invalid_xml");
        const auto modify_date = check_xmp();
        check_trailer_id();
        check_output_intents(*catalog);
        check_active_content();
        check_pages();
        std::sort(codes_.begin(), codes_.end());
        codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
        return {std::move(codes_), modify_date};
    }

private:
    void add(std::string_view code) { codes_.push_back("pdfx_" + std::string(code)); }

    std::optional<std::string> xmp(std::string_view ns, std::string_view local) const {
        return xmp_property_value(packet_ ? &*packet_ : nullptr, ns, local);
    }

    void check_metadata_stream(const PdfDictionary& catalog) {
        const PdfObject* metadata = resolved_entry(objects_, catalog, "Metadata");
        const PdfStream* stream = metadata == nullptr ? nullptr : metadata->as_stream();
        if (stream == nullptr || stream->dict.contains("Filter")) add("metadata_missing_or_filtered");
    }

    // The XMP rules and the Info dictionary against them; gives xmp:ModifyDate.
    std::optional<std::string> check_xmp() {
        if (xmp(kPdfxIdNamespace, "GTS_PDFXVersion") != "PDF/X-4") add("xmp_profile_claim");
        if (vt_mode_ && xmp(kPdfvtIdNamespace, "GTS_PDFVTVersion") != "PDF/VT-1") add("xmp_vt_profile_claim");
        const auto title = xmp(kDublinCoreNamespace, "title");
        if (blank(title)) add("title_required");
        for (std::string_view local : {"DocumentID", "InstanceID", "VersionID", "RenditionClass"}) {
            if (blank(xmp(kXmpMediaManagementNamespace, local))) add("missing_" + std::string(local));
        }
        for (std::string_view local : {"CreateDate", "ModifyDate", "MetadataDate"}) {
            const auto value = xmp(kXmpBasicNamespace, local);
            if (!value || !literal_timestamp(*value)) add("invalid_" + std::string(local));
        }
        const auto trapped = xmp(kPdfSchemaNamespace, "Trapped");
        if (trapped != "True" && trapped != "False") add("trapping_status");
        const auto create_date = xmp(kXmpBasicNamespace, "CreateDate");
        const auto modify_date = xmp(kXmpBasicNamespace, "ModifyDate");
        if (const PdfDictionary* info = trailer_dictionary_entry(document_, "Info")) {
            if (dictionary_text_entry(*info, "Title") != title) add("info_title_mismatch");
            const PdfObject* info_trapped = dictionary_get(*info, "Trapped");
            const PdfName* trapped_name = info_trapped == nullptr ? nullptr : info_trapped->as_name();
            if (trapped ? trapped_name == nullptr || trapped_name->bytes != *trapped : trapped_name != nullptr)
                add("info_trapped_mismatch");
            const std::pair<std::string_view, const std::optional<std::string>*> dates[] = {
                {"CreationDate", &create_date}, {"ModDate", &modify_date}};
            for (const auto& [key, xmp_value] : dates) {
                if (info->contains(key) && dictionary_text_entry(*info, key) != xmp_date_as_pdf_date(*xmp_value))
                    add("info_date_mismatch");
            }
        }
        if (vt_mode_) {
            const auto vt_date = xmp(kPdfvtIdNamespace, "GTS_PDFVTModDate");
            if (!vt_date || !modify_date || *vt_date != *modify_date) add("vt_mod_date_mismatch");
        }
        return modify_date;
    }

    void check_trailer_id() {
        const PdfObject* id = dictionary_get(document_.trailer, "ID");
        const PdfArray* parts = id == nullptr ? nullptr : id->as_array();
        const bool valid = parts != nullptr && parts->size() == 2 && std::ranges::all_of(*parts, [](const PdfObject& part) {
                               return part.as_string() != nullptr && part.as_string()->bytes.size() == 16;
                           });
        if (!valid) add("trailer_id");
    }

    void check_output_intents(const PdfDictionary& catalog) {
        std::vector<const PdfDictionary*> intents;
        const PdfObject* list = resolved_entry(objects_, catalog, "OutputIntents");
        if (const PdfArray* array = list == nullptr ? nullptr : list->as_array()) {
            for (const PdfObject& element : *array) {
                const PdfObject* resolved = resolve_or_null(objects_, element);
                const PdfDictionary* intent = resolved == nullptr ? nullptr : resolved->as_dictionary();
                if (intent != nullptr && dictionary_name_is(*intent, "S", "GTS_PDFX")) intents.push_back(intent);
            }
        }
        if (intents.size() != 1) add("output_intent_count");
        if (intents.empty()) return;
        const PdfDictionary& intent = *intents.front();
        if (blank(dictionary_text_entry(intent, "OutputConditionIdentifier"))) add("output_intent_identifier");
        if (!valid_output_profile(intent)) add("invalid_output_intent_icc");
    }

    bool valid_output_profile(const PdfDictionary& intent) {
        const PdfObject* profile = resolved_entry(objects_, intent, "DestOutputProfile");
        const PdfStream* stream = profile == nullptr ? nullptr : profile->as_stream();
        if (stream == nullptr) return false;
        const auto data = pdf_decode_stream(*stream, &scope_);
        if (data.is_err()) return false;
        const auto info = codec::parse_icc_profile(data.value());
        if (info.is_err()) return false;
        const PdfObject* components = dictionary_get(stream->dict, "N");
        return components != nullptr && components->as_integer() != nullptr &&
               *components->as_integer() == info.value().components;
    }

    void check_active_content() {
        for (const auto& [id, object] : objects_) {
            if (contains_active_content(object, 0)) {
                add("forbidden_construct");
                return;
            }
        }
    }

    void check_pages() {
        for (const auto& [number, id] : pdf_collect_pages(document_)) {
            const auto stored = pdf_get_object(objects_, id);
            const PdfDictionary* page = stored.is_ok() ? stored.value()->as_dictionary() : nullptr;
            if (page == nullptr) continue;
            const auto media = dictionary_rect_entry(*page, "MediaBox");
            const auto crop = dictionary_rect_entry(*page, "CropBox");
            const auto cropped = crop ? crop : media;
            const auto own_bleed = dictionary_rect_entry(*page, "BleedBox");
            const auto bleed = own_bleed ? own_bleed : cropped;
            const auto own_trim = dictionary_rect_entry(*page, "TrimBox");
            const auto trim = own_trim ? own_trim : dictionary_rect_entry(*page, "ArtBox");
            const bool boxes_valid = media && trim && cropped && bleed && box_contains(*media, *cropped) &&
                                     box_contains(*cropped, *bleed) && box_contains(*bleed, *trim) &&
                                     !(page->contains("TrimBox") && page->contains("ArtBox"));
            if (!boxes_valid) add("invalid_page_boxes");
            check_annotations(*page, bleed);
        }
    }

    void check_annotations(const PdfDictionary& page, const std::optional<PdfRect>& bleed) {
        const PdfObject* annots = resolved_entry(objects_, page, "Annots");
        const PdfArray* list = annots == nullptr ? nullptr : annots->as_array();
        if (list == nullptr) return;
        for (const PdfObject& element : *list) {
            const PdfObject* resolved = resolve_or_null(objects_, element);
            const PdfDictionary* annotation = resolved == nullptr ? nullptr : resolved->as_dictionary();
            const auto rect = annotation == nullptr ? std::nullopt : dictionary_rect_entry(*annotation, "Rect");
            if (!rect || !bleed || !strictly_outside(*rect, *bleed)) {
                add("annotation_in_print_area");
                return;
            }
        }
    }

    const PdfDocument& document_;
    const PdfObjectTable& objects_;
    bool vt_mode_;
    PdfReadScope& scope_;
    std::optional<XmpPacket> packet_;
    std::vector<std::string> codes_;
};

}  // namespace

PrintContractResult check_print_contract(const PdfDocument& document, bool vt_mode, PdfReadScope& scope) {
    return ContractChecker(document, vt_mode, scope).run();
}

const PdfDictionary* trailer_dictionary_entry(const PdfDocument& document, std::string_view key) {
    const PdfObject* entry = resolved_entry(document.objects, document.trailer, key);
    return entry == nullptr ? nullptr : entry->as_dictionary();
}

std::optional<PdfRect> dictionary_rect_entry(const PdfDictionary& dict, std::string_view key) {
    const PdfObject* entry = dictionary_get(dict, key);
    const PdfArray* array = entry == nullptr ? nullptr : entry->as_array();
    if (array == nullptr || array->size() != 4) return std::nullopt;
    PdfRect rect{};
    for (std::size_t i = 0; i < 4; ++i) {
        const PdfObject& item = (*array)[i];
        if (const std::int64_t* integer = item.as_integer()) rect[i] = static_cast<float>(*integer);
        else if (const float* real = item.as_real()) rect[i] = *real;
        else return std::nullopt;
        if (!std::isfinite(rect[i])) return std::nullopt;
    }
    if (!(rect[0] < rect[2] && rect[1] < rect[3])) return std::nullopt;
    return rect;
}

std::optional<std::string> dictionary_text_entry(const PdfDictionary& dict, std::string_view key) {
    const PdfObject* entry = dictionary_get(dict, key);
    if (entry == nullptr || entry->as_string() == nullptr) return std::nullopt;
    auto text = pdf_decode_text_string(*entry);
    if (text.is_err()) return std::nullopt;
    return std::move(text).value();
}

std::optional<std::vector<std::uint8_t>> catalog_metadata_bytes(const PdfDocument& document, PdfReadScope& scope) {
    const PdfDictionary* catalog = trailer_dictionary_entry(document, "Root");
    if (catalog == nullptr) return std::nullopt;
    const PdfObject* metadata = resolved_entry(document.objects, *catalog, "Metadata");
    const PdfStream* stream = metadata == nullptr ? nullptr : metadata->as_stream();
    if (stream == nullptr) return std::nullopt;
    auto data = pdf_decode_stream(*stream, &scope);
    if (data.is_err()) return std::nullopt;
    return std::move(data).value();
}

bool contains_active_content(const PdfObject& object, std::uint32_t depth) {
    if (depth > kActiveContentMaxDepth) return true;
    if (const PdfArray* array = object.as_array()) {
        return std::ranges::any_of(*array, [&](const PdfObject& item) { return contains_active_content(item, depth + 1); });
    }
    if (const PdfStream* stream = object.as_stream(); stream != nullptr && stream->dict.contains("F")) return true;
    const PdfDictionary* dict = object.dictionary_or_stream_dictionary();
    if (dict == nullptr) return false;
    for (std::string_view key : kForbiddenKeys) {
        if (dict->contains(key)) return true;
    }
    for (std::string_view action : kForbiddenActions) {
        if (dictionary_name_is(*dict, "S", action)) return true;
    }
    for (const auto& [key, value] : *dict) {
        if (key != "DPM" && contains_active_content(value, depth + 1)) return true;
    }
    return false;
}

}  // namespace qm::pdfread
