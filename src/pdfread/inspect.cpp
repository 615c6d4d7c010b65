#include "pdfread/inspect.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "base/keyword_text.h"
#include "base/panic.h"
#include "base/utf8.h"
#include "pdf/metadata.h"
#include "pdfread/document.h"
#include "pdfread/dpm_read.h"
#include "pdfread/page_tree.h"
#include "pdfread/print_contract.h"
#include "pdfread/resolve.h"
#include "pdfread/xmp.h"

namespace qm::pdfread {

namespace {

// Nodes at this depth or deeper are not read.
constexpr std::uint32_t kDpartMaxDepth = 64;
constexpr std::size_t kMaxNodeNames = 64;

// Claims made by two markers together (PDF/A); pdfa4 also needs no conformance letter anywhere.
struct PairClaim {
    std::string_view claim, first, second;
};
constexpr PairClaim kPairClaims[] = {
    {"pdfa1a", R"(pdfaid:part="1")", R"(pdfaid:conformance="A")"},
    {"pdfa1b", R"(pdfaid:part="1")", R"(pdfaid:conformance="B")"},
    {"pdfa2a", R"(pdfaid:part="2")", R"(pdfaid:conformance="A")"},
    {"pdfa2b", R"(pdfaid:part="2")", R"(pdfaid:conformance="B")"},
    {"pdfa2u", R"(pdfaid:part="2")", R"(pdfaid:conformance="U")"},
    {"pdfa3a", R"(pdfaid:part="3")", R"(pdfaid:conformance="A")"},
    {"pdfa3b", R"(pdfaid:part="3")", R"(pdfaid:conformance="B")"},
    {"pdfa3u", R"(pdfaid:part="3")", R"(pdfaid:conformance="U")"},
    {"pdfa4", R"(pdfaid:part="4")", R"(pdfaid:rev="2020")"},
    {"pdfa4e", R"(pdfaid:part="4")", R"(pdfaid:conformance="E")"},
    {"pdfa4f", R"(pdfaid:part="4")", R"(pdfaid:conformance="F")"},
};
constexpr std::string_view kConformanceMarker = "pdfaid:conformance=";

struct SingleClaim {
    std::string_view claim, marker;
};
constexpr SingleClaim kSingleClaims[] = {
    {"pdfua1", R"(pdfuaid:part="1")"},
    {"pdfua2", R"(pdfuaid:part="2")"},
    {"pdfx4", "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>"},
    {"pdfvt1", R"(pdfvtid:GTS_PDFVTVersion="PDF/VT-1")"},
    {"wtpdf1r", pdf::kWtpdfReuseDeclaration},
    {"wtpdf1a", pdf::kWtpdfAccessibilityDeclaration},
};

// The claims of a parsed XMP packet, whichever form each property takes (an attribute, or an
// element as most metadata editors write it). Values are compared without surrounding white space.
std::vector<std::string> xmp_claims(const XmpPacket& packet) {
    const auto value = [&](std::string_view ns, std::string_view local) {
        const auto found = xmp_property_value(&packet, ns, local);
        return found ? std::string(trim_white_space(*found)) : std::string();
    };
    std::vector<std::string> claims;
    const std::string part = value(kPdfaIdNamespace, "part");
    const std::string conformance = value(kPdfaIdNamespace, "conformance");
    if (!part.empty()) {
        std::string claim = "pdfa" + part + ascii_lowercase(conformance);
        if (conformance.empty() && value(kPdfaIdNamespace, "rev") != "2020") claim.clear();
        const bool known = std::ranges::any_of(kPairClaims, [&](const PairClaim& pair) { return pair.claim == claim; });
        if (known) claims.push_back(std::move(claim));
    }
    const std::string ua_part = value(kPdfuaIdNamespace, "part");
    if (ua_part == "1" || ua_part == "2") claims.push_back("pdfua" + ua_part);
    if (value(kPdfxIdNamespace, "GTS_PDFXVersion") == "PDF/X-4") claims.emplace_back("pdfx4");
    if (value(kPdfvtIdNamespace, "GTS_PDFVTVersion") == "PDF/VT-1") claims.emplace_back("pdfvt1");
    for (const std::string& declaration : xmp_property_values(packet, kPdfDeclarationsNamespace, "conformsTo")) {
        const std::string_view id = trim_white_space(declaration);
        if (id == pdf::kWtpdfReuseDeclaration) claims.emplace_back("wtpdf1r");
        if (id == pdf::kWtpdfAccessibilityDeclaration) claims.emplace_back("wtpdf1a");
    }
    return claims;
}

constexpr std::string_view kReuseScopes[] = {"File", "Unknown", "SingleUse"};
constexpr std::string_view kRenderingIntents[] = {"Perceptual", "RelativeColorimetric", "Saturation",
                                                  "AbsoluteColorimetric"};

bool has(const std::vector<std::string>& claims, std::string_view claim) {
    return std::ranges::find(claims, claim) != claims.end();
}

bool has_any(const std::vector<std::string>& claims, std::initializer_list<std::string_view> wanted) {
    return std::ranges::any_of(wanted, [&](std::string_view claim) { return has(claims, claim); });
}

const PdfDictionary* stored_dictionary(const PdfObjectTable& objects, PdfObjectId id) {
    const auto stored = pdf_get_object(objects, id);
    return stored.is_ok() ? stored.value()->as_dictionary() : nullptr;
}

std::optional<PdfObjectId> reference_entry(const PdfDictionary& dict, std::string_view key) {
    const PdfObject* value = dictionary_get(dict, key);
    const PdfObjectId* id = value == nullptr ? nullptr : value->as_reference();
    return id == nullptr ? std::nullopt : std::optional<PdfObjectId>(*id);
}

bool is_dpart(const PdfDictionary* dict) { return dict != nullptr && dictionary_name_is(*dict, "Type", "DPart"); }

class Inspector {
public:
    Inspector(const PdfDocument& document, std::span<const std::uint8_t> bytes, PdfReadScope& scope)
        : document_(document),
          objects_(document.objects),
          text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          scope_(scope) {}

    PdfInspection run() {
        pages_ = pdf_collect_pages(document_);
        for (const auto& [number, id] : pages_) page_index_[id] = number - 1;
        read_document_parts();
        search_bytes();
        find_claims();
        add_seed_blockers();
        result_.pdf_version = document_.version;
        result_.page_count = static_cast<std::uint32_t>(pages_.size());
        result_.file_size_bytes = static_cast<std::uint32_t>(text_.size());
        result_.encrypted = pdf_is_encrypted(document_);
        return std::move(result_);
    }

private:
    bool occurs(std::string_view marker) const { return text_.find(marker) != std::string_view::npos; }

    void search_bytes() {
        result_.metadata_present = occurs("/Metadata");
        result_.output_intent_present = occurs("/OutputIntents");
        result_.struct_tree_root_present = occurs("/StructTreeRoot");
        result_.mark_info_present = occurs("/MarkInfo");
        result_.lang_present = occurs("/Lang");
        result_.embedded_files_present = occurs("/EmbeddedFiles");
        result_.pdf_declaration_present = occurs("<pdfd:declarations>");
        constexpr std::string_view kFontFile = "/FontFile";
        for (std::size_t at = text_.find(kFontFile); at != std::string_view::npos; at = text_.find(kFontFile, at + 1))
            ++result_.embedded_font_count;
    }

    void find_claims() {
        auto& claims = result_.claims;
        const bool conformance_letter = occurs(kConformanceMarker);
        for (const PairClaim& pair : kPairClaims) {
            if (pair.claim == "pdfa4" && conformance_letter) continue;
            if (occurs(pair.first) && occurs(pair.second)) claims.emplace_back(pair.claim);
        }
        for (const SingleClaim& single : kSingleClaims) {
            if (occurs(single.marker)) claims.emplace_back(single.claim);
        }
        if (const auto metadata = catalog_metadata_bytes(document_, scope_)) {
            if (const auto packet = XmpPacket::parse(*metadata))
                std::ranges::move(xmp_claims(*packet), std::back_inserter(claims));
        }
        if (result_.struct_tree_root_present && result_.mark_info_present && !has_any(claims, {"pdfua1", "pdfua2"}))
            claims.emplace_back("tagged");
        std::ranges::sort(claims);
        claims.erase(std::unique(claims.begin(), claims.end()), claims.end());
    }

    void block(std::string_view code) {
        auto& blockers = result_.seed_blockers;
        if (!has(blockers, code)) blockers.emplace_back(code);
    }

    // The three structure facts a tagged profile needs, under the profile family's prefix.
    void block_missing_structure(std::string_view family) {
        const std::string prefix(family);
        if (!result_.struct_tree_root_present) block(prefix + "_missing_struct_tree_root");
        if (!result_.mark_info_present) block(prefix + "_missing_mark_info");
        if (!result_.lang_present) block(prefix + "_missing_lang");
    }

    void add_seed_blockers() {
        const auto& claims = result_.claims;
        const bool pdfa = std::ranges::any_of(claims, [](const std::string& claim) { return claim.starts_with("pdfa"); });
        const bool pdfx = has(claims, "pdfx4");
        const bool pdfvt = has(claims, "pdfvt1");
        if ((pdfa || pdfx || pdfvt) && !result_.output_intent_present) block("profile_requires_output_intent");
        if (has(claims, "pdfa4f") && !result_.embedded_files_present) block("pdfa4f_missing_embedded_files");
        if (has_any(claims, {"pdfa1a", "pdfa2a", "pdfa3a"})) block_missing_structure("pdfa");
        if (has_any(claims, {"pdfua1", "pdfua2", "wtpdf1r", "wtpdf1a"})) block_missing_structure("pdfua");
        if (has_any(claims, {"wtpdf1r", "wtpdf1a"}) && !result_.pdf_declaration_present)
            block("wtpdf_missing_pdf_declaration");
        if (pdfx || pdfvt) {
            PrintContractResult contract = check_print_contract(document_, pdfvt, scope_);
            for (const std::string& code : contract.codes) block(code);
            result_.pdfx_contract_valid = contract.codes.empty();
            result_.document_timestamp = std::move(contract.modify_date);
        }
        if (!pdfvt) return;
        check_reuse_hints();
        if (!*result_.pdfvt_reuse_hints_valid) block("pdfvt_invalid_reuse_hint");
        check_modification_date();
        if (!*result_.pdfvt_mod_date_matches_xmp) block("pdfvt_mod_date_mismatch");
        const std::pair<bool, std::string_view> dpart_checks[] = {
            {result_.dpart_root_present, "pdfvt_missing_dpart_root"},
            {result_.dpart_present, "pdfvt_missing_dpart"},
            {result_.page_dpart_present, "pdfvt_missing_page_dpart"},
            {result_.pdfvt_dpart_root_node_valid, "pdfvt_invalid_dpart_root_node"},
            {result_.pdfvt_dpart_parent_valid, "pdfvt_invalid_dpart_parent"},
            {result_.pdfvt_dpart_node_name_list_valid, "pdfvt_invalid_dpart_node_name_list"},
            {result_.pdfvt_dpart_leaf_valid, "pdfvt_invalid_dpart_leaf"},
            {result_.pdfvt_dpart_page_range_valid, "pdfvt_invalid_dpart_page_range"},
            {result_.pdfvt_dpart_graph_valid, "pdfvt_invalid_dpart_graph"},
        };
        for (const auto& [holds, code] : dpart_checks) {
            if (!holds) block(code);
        }
    }

    void check_reuse_hints() {
        bool valid = true;
        for (const auto& [id, object] : objects_) {
            const PdfStream* stream = object.as_stream();
            if (stream == nullptr || !dictionary_name_is(stream->dict, "Type", "XObject")) continue;
            const PdfDictionary& dict = stream->dict;
            if (const PdfObject* scope = dictionary_get(dict, "GTS_Scope")) {
                ++result_.pdfvt_reuse_hint_count;
                if (!acceptable_reuse_scope(*scope, dict)) valid = false;
            }
            const PdfObject* encapsulated = dictionary_get(dict, "GTS_Encapsulated");
            if (encapsulated == nullptr || encapsulated->as_bool() == nullptr || !*encapsulated->as_bool()) continue;
            ++result_.pdfvt_encapsulated_xobject_count;
            if (!dictionary_name_is(dict, "Subtype", "Image")) continue;
            const bool intent = std::ranges::any_of(
                kRenderingIntents, [&](std::string_view name) { return dictionary_name_is(dict, "Intent", name); });
            const PdfObject* mask = dictionary_get(dict, "ImageMask");
            const bool image_mask = mask != nullptr && mask->as_bool() != nullptr && *mask->as_bool();
            if (!intent && !image_mask) valid = false;
        }
        result_.pdfvt_reuse_hints_valid = valid;
    }

    bool acceptable_reuse_scope(const PdfObject& scope, const PdfDictionary& dict) const {
        const PdfName* name = scope.as_name();
        if (name == nullptr) return false;
        if (std::ranges::find(kReuseScopes, name->bytes) != std::end(kReuseScopes)) return true;
        if (name->bytes == "Record") return result_.pdfvt_record_level.has_value();
        if (name->bytes == "Stream" || name->bytes == "Global") {
            const PdfObject* env = dictionary_get(dict, "GTS_Env");
            return env != nullptr && env->as_string() != nullptr && !env->as_string()->bytes.empty();
        }
        return false;
    }

    void check_modification_date() {
        const auto metadata = catalog_metadata_bytes(document_, scope_);
        bool matches = false;
        if (metadata) {
            const std::string_view xmp(reinterpret_cast<const char*>(metadata->data()), metadata->size());
            const auto vt_date = find_quoted_attribute(xmp, "pdfvtid:GTS_PDFVTModDate=");
            const auto modify_date = find_quoted_attribute(xmp, "xmp:ModifyDate=");
            matches = vt_date && modify_date && *vt_date == *modify_date;
        }
        result_.pdfvt_mod_date_matches_xmp = matches;
    }

    void read_document_parts() {
        const PdfDictionary* catalog = trailer_dictionary_entry(document_, "Root");
        if (catalog == nullptr) return;
        const auto root_id = reference_entry(*catalog, "DPartRoot");
        const PdfDictionary* root = root_id ? stored_dictionary(objects_, *root_id) : nullptr;
        if (root == nullptr) return;
        result_.dpart_root_present = dictionary_name_is(*root, "Type", "DPartRoot");
        read_node_names(*root);
        const auto root_node = reference_entry(*root, "DPartRootNode");
        if (!root_node) return;
        result_.dpart_present = result_.pdfvt_dpart_root_node_valid = is_dpart(stored_dictionary(objects_, *root_node));
        result_.pdfvt_dpart_parent_valid = result_.pdfvt_dpart_leaf_valid = result_.pdfvt_dpm_valid = true;
        result_.pdfvt_dpart_page_range_valid = !pages_.empty();
        result_.page_dpart_present = !pages_.empty() && std::ranges::all_of(pages_, [&](const auto& page) {
            const PdfDictionary* dict = stored_dictionary(objects_, page.second);
            const auto dpart = dict == nullptr ? std::nullopt : reference_entry(*dict, "DPart");
            return dpart && is_dpart(stored_dictionary(objects_, *dpart));
        });
        walk_document_parts(*root_node, *root_id);
        if (next_page_ != pages_.size()) result_.pdfvt_dpart_page_range_valid = false;
        result_.pdfvt_dpart_graph_valid = result_.dpart_root_present && result_.page_dpart_present &&
                                          result_.pdfvt_dpart_root_node_valid && result_.pdfvt_dpart_parent_valid &&
                                          result_.pdfvt_dpart_node_name_list_valid && result_.pdfvt_dpart_leaf_valid &&
                                          result_.pdfvt_dpart_page_range_valid && result_.pdfvt_dpm_valid;
    }

    void read_node_names(const PdfDictionary& root) {
        const PdfObject* list = dictionary_get(root, "NodeNameList");
        const PdfArray* array = list == nullptr ? nullptr : list->as_array();
        const bool well_formed = array != nullptr && !array->empty() && std::ranges::all_of(*array, [](const PdfObject& item) {
                                     return item.as_name() != nullptr && !item.as_name()->bytes.empty();
                                 });
        if (well_formed) {
            for (const PdfObject& item : *array) node_names_.push_back(lossy_utf8(item.as_name()->bytes));
            result_.pdfvt_dpart_node_name_list_valid = node_names_.size() <= kMaxNodeNames;
        }
        if (const PdfObject* level = dictionary_get(root, "RecordLevel")) {
            result_.pdfvt_record_level = integer_u32(*level);
            if (!result_.pdfvt_record_level || *result_.pdfvt_record_level >= node_names_.size())
                result_.pdfvt_dpart_node_name_list_valid = false;
        }
    }

    struct PendingNode {
        PdfObjectId node, parent;
        std::uint32_t depth = 0;
    };

    // Depth first with an explicit stack; each node is read once.
    void walk_document_parts(PdfObjectId root_node, PdfObjectId root) {
        std::vector<PendingNode> stack{{root_node, root, 0}};
        std::set<PdfObjectId> visited;
        while (!stack.empty()) {
            const PendingNode entry = stack.back();
            stack.pop_back();
            if (entry.depth >= kDpartMaxDepth || !visited.insert(entry.node).second) {
                result_.pdfvt_dpart_leaf_valid = result_.pdfvt_dpart_parent_valid = false;
                continue;
            }
            const PdfDictionary* node = stored_dictionary(objects_, entry.node);
            if (node == nullptr) {
                result_.pdfvt_dpart_leaf_valid = false;
                continue;
            }
            if (reference_entry(*node, "Parent") != entry.parent || !is_dpart(node)) result_.pdfvt_dpart_parent_valid = false;
            if (entry.depth >= node_names_.size()) result_.pdfvt_dpart_node_name_list_valid = false;
            if (result_.pdfvt_record_level == entry.depth) ++result_.pdfvt_record_count;
            PdfVtPart part;
            part.depth = entry.depth;
            part.object_id = entry.node.number;
            if (entry.depth < node_names_.size()) part.name = node_names_[entry.depth];
            read_part_metadata(*node, part);
            if (node->contains("DParts")) push_children(*node, entry, stack);
            else read_leaf_pages(*node, entry.node, part);
            result_.pdfvt_parts.push_back(std::move(part));
        }
    }

    void read_part_metadata(const PdfDictionary& node, PdfVtPart& part) {
        const PdfObject* dpm = dictionary_get(node, "DPM");
        if (dpm == nullptr) return;
        ++result_.pdfvt_dpm_node_count;
        const auto resolved = pdf_resolve_reference(objects_, *dpm);
        auto value = resolved.is_ok() ? dpm_value_from_pdf_object(*resolved.value(), 0) : std::nullopt;
        auto* map = value ? std::get_if<pdf::DpmMap>(&value->value) : nullptr;
        if (map == nullptr) {
            result_.pdfvt_dpm_valid = false;
            return;
        }
        if (const auto own = map->find("Quillmark"); own != map->end()) {
            if (const auto* fields = std::get_if<pdf::DpmMap>(&own->second.value)) {
                const auto id = fields->find("ID");
                const auto* text = id == fields->end() ? nullptr : std::get_if<std::string>(&id->second.value);
                if (text != nullptr) part.id = *text;
            }
        }
        part.metadata = std::move(*map);
    }

    void push_children(const PdfDictionary& node, const PendingNode& entry, std::vector<PendingNode>& stack) {
        const PdfObject* kids = dictionary_get(node, "DParts");
        const PdfArray* array = kids->as_array();
        if (array == nullptr || array->empty() || node.contains("Start") || node.contains("End"))
            result_.pdfvt_dpart_leaf_valid = false;
        if (array == nullptr) return;
        for (auto it = array->rbegin(); it != array->rend(); ++it) {
            const PdfObjectId* child = it->as_reference();
            if (child == nullptr) {
                result_.pdfvt_dpart_leaf_valid = false;
                continue;
            }
            stack.push_back({*child, entry.node, entry.depth + 1});
        }
    }

    std::optional<std::uint32_t> page_index_of(const PdfDictionary& node, std::string_view key) const {
        const auto id = reference_entry(node, key);
        if (!id) return std::nullopt;
        const auto found = page_index_.find(*id);
        return found == page_index_.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }

    // Whether every page from first to last names this leaf as its DPart.
    bool pages_name_leaf(std::uint32_t first, std::uint32_t last, PdfObjectId leaf) const {
        for (std::uint32_t index = first; index <= last; ++index) {
            const PdfDictionary* page = stored_dictionary(objects_, pages_.at(index + 1));
            if (page == nullptr || reference_entry(*page, "DPart") != leaf) return false;
        }
        return true;
    }

    void read_leaf_pages(const PdfDictionary& node, PdfObjectId leaf, PdfVtPart& part) {
        ++result_.pdfvt_document_count;
        const auto start = page_index_of(node, "Start");
        // Without End the part is its Start page alone (ISO 16612-2), as our writer writes it.
        const auto end = node.contains("End") ? page_index_of(node, "End") : start;
        if (!start || !end) result_.pdfvt_dpart_leaf_valid = false;
        if (!start || !end || *end < *start) {
            result_.pdfvt_dpart_page_range_valid = false;
            return;
        }
        part.first_page = *start + 1;
        part.last_page = *end + 1;
        // Only a range that starts where the last one ended is walked, so each page is read once.
        if (*start != next_page_ || !pages_name_leaf(*start, *end, leaf)) result_.pdfvt_dpart_page_range_valid = false;
        next_page_ = *end + 1;
    }

    const PdfDocument& document_;
    const PdfObjectTable& objects_;
    std::string_view text_;
    PdfReadScope& scope_;
    PdfPageMap pages_;
    std::map<PdfObjectId, std::uint32_t> page_index_;  // the last index of a repeated page
    std::vector<std::string> node_names_;
    std::uint64_t next_page_ = 0;
    PdfInspection result_;
};

}  // namespace

std::string_view pdf_issue_code_text(PdfIssueCode code) {
    switch (code) {
        case PdfIssueCode::ParseFailed: return "PDF_PARSE_FAILED";
        case PdfIssueCode::EncryptedUnsupported: return "PDF_ENCRYPTED_UNSUPPORTED";
        case PdfIssueCode::EmptyOrNoPages: return "PDF_EMPTY_OR_NO_PAGES";
        case PdfIssueCode::IoError: return "PDF_IO_ERROR";
    }
    QM_PANIC("unknown PDF issue code");
}

Result<PdfInspection, PdfInspectError> pdf_inspect_file(const std::string& path, const PdfReadLimits& limits) {
    auto bytes = read_pdf_file(path);
    if (bytes.is_err()) return make_err(PdfInspectError{PdfIssueCode::IoError, bytes.error().text()});
    return pdf_inspect_bytes(bytes.value(), limits);
}

Result<PdfInspection, PdfInspectError> pdf_inspect_bytes(std::span<const std::uint8_t> bytes,
                                                         const PdfReadLimits& limits) {
    // Inspection decodes a few small streams (metadata, output profiles) and searches the bytes:
    // the streams are left in them rather than copied.
    auto document = PdfDocument::parse_in_place(bytes, limits);
    if (document.is_err()) return make_err(PdfInspectError{PdfIssueCode::ParseFailed, document.error().display()});
    PdfReadScope scope(limits);
    return Inspector(document.value(), bytes, scope).run();
}

std::vector<PdfIssueCode> pdf_composition_issues(const PdfInspection& inspection) {
    std::vector<PdfIssueCode> issues;
    if (inspection.encrypted) issues.push_back(PdfIssueCode::EncryptedUnsupported);
    if (inspection.page_count == 0) issues.push_back(PdfIssueCode::EmptyOrNoPages);
    return issues;
}

std::optional<PdfAssetIssue> pdf_asset_first_issue(const PdfInspection& inspection) {
    const auto issues = pdf_composition_issues(inspection);
    if (issues.empty()) return std::nullopt;
    if (issues.front() == PdfIssueCode::EncryptedUnsupported)
        return PdfAssetIssue{issues.front(), kEncryptedPdfRefusal};
    return PdfAssetIssue{issues.front(), "pdf has no pages"};
}

std::optional<std::string_view> find_quoted_attribute(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t quote_at = at + key.size();
    if (quote_at >= text.size() || (text[quote_at] != '"' && text[quote_at] != '\'')) return std::nullopt;
    const std::size_t close = text.find(text[quote_at], quote_at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view value = text.substr(quote_at + 1, close - quote_at - 1);
    if (!is_valid_utf8(value)) return std::nullopt;
    return value;
}

}  // namespace qm::pdfread
