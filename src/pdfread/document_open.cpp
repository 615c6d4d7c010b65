#include "pdfread/document.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "base/regular_file.h"
#include "base/utf8.h"
#include "pdfread/resolve.h"
#include "pdfread/xref_streams.h"

namespace qm::pdfread {
namespace {

constexpr std::string_view kHeader = "%PDF-";

std::string id_text(std::uint64_t number, std::uint64_t generation) {
    return std::to_string(number) + " " + std::to_string(generation);
}

PdfResult<std::string> read_header_version(std::span<const std::uint8_t> data) {
    const auto found = std::search(data.begin(), data.end(), kHeader.begin(), kHeader.end());
    if (found == data.end()) return make_err(PdfReadError::parse("missing PDF header"));
    auto end = found + static_cast<std::ptrdiff_t>(kHeader.size());
    const auto start = end;
    while (end != data.end() && *end != 0x00 && *end != 0x09 && *end != 0x0A && *end != 0x0C && *end != 0x0D &&
           *end != 0x20) {
        ++end;
    }
    std::string version(start, end);
    if (!is_valid_utf8(version)) return make_err(PdfReadError::parse("invalid PDF version"));
    if (version.empty()) return make_err(PdfReadError::parse("empty PDF version"));
    return version;
}

// The offset after the last "startxref", when it reads as an unsigned 32-bit number.
std::optional<std::uint32_t> find_startxref(std::span<const std::uint8_t> data) {
    constexpr std::string_view keyword = "startxref";
    const auto found = std::find_end(data.begin(), data.end(), keyword.begin(), keyword.end());
    if (found == data.end()) return std::nullopt;
    PdfLexer lexer{data, static_cast<std::size_t>(found - data.begin()) + keyword.size()};
    pdf_skip_whitespace(lexer);
    auto offset = pdf_read_unsigned(lexer);
    if (offset.is_err() || offset.value() > kMaxU32) return std::nullopt;
    return static_cast<std::uint32_t>(offset.value());
}

PdfReadError wrapped(std::string_view what, std::uint64_t offset, const PdfReadError& inner) {
    return PdfReadError::parse(std::string(what) + " at byte " + std::to_string(offset) + ": " + inner.display());
}

// One classic section after its "xref" keyword: the entries into `entries`, its trailer.
PdfResult<PdfDictionary> read_classic_section(PdfLexer& lexer, XrefTable& entries, PdfReadScope* scope) {
    for (;;) {
        pdf_skip_whitespace(lexer);
        if (pdf_match_keyword(lexer, "trailer")) {
            pdf_skip_whitespace(lexer);
            return pdf_parse_dictionary(lexer, 0);
        }
        const std::uint64_t first = TRY(pdf_read_unsigned(lexer));
        if (first > kMaxU32) return make_err(PdfReadError::parse("xref object number outside range"));
        pdf_skip_whitespace(lexer);
        const std::uint64_t count = TRY(pdf_read_unsigned(lexer));
        if (count > kMaxU32) return make_err(PdfReadError::parse("xref count outside range"));
        for (std::uint64_t i = 0; i < count; ++i) {
            pdf_skip_whitespace(lexer);
            const std::uint64_t offset = TRY(pdf_read_unsigned(lexer));
            if (offset > kMaxU32) return make_err(PdfReadError::parse("xref offset outside range"));
            pdf_skip_whitespace(lexer);
            const std::uint64_t generation = TRY(pdf_read_unsigned(lexer));
            if (generation > std::numeric_limits<std::uint16_t>::max()) {
                return make_err(PdfReadError::parse("xref generation outside range"));
            }
            pdf_skip_whitespace(lexer);
            const auto status = pdf_read_token(lexer);
            const std::string_view status_text(reinterpret_cast<const char*>(status.data()), status.size());
            if (status_text != "f" && status_text != "n") return make_err(PdfReadError::parse("invalid xref entry status"));
            if (first + i > kMaxU32) return make_err(PdfReadError::parse("xref object number overflow"));
            if (scope != nullptr) TRY(scope->add_xref_entries(1));
            const auto number = static_cast<std::uint32_t>(first + i);
            if (status_text == "f") {
                entries.insert_or_assign(number, XrefFree{});
            } else {
                entries.insert_or_assign(number,
                                         XrefInUse{static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(generation)});
            }
        }
    }
}

struct Problem {
    PdfObjectId id;
    PdfReadError error;
};

// Parses every in-use entry's object; each distinct offset is parsed once, however many entries
// name it.
std::vector<Problem> load_in_use_entries(std::span<const std::uint8_t> data, const XrefTable& xref,
                                         PdfObjectTable& objects, const PdfParseContext& context) {
    struct Parsed {
        std::optional<PdfResult<PdfIndirectObject>> result;
        PdfObjectId id;
        bool taken = false;
    };
    std::map<std::uint32_t, Parsed> by_offset;
    std::vector<Problem> problems;
    for (const auto& [number, entry] : xref) {
        const auto* in_use = std::get_if<XrefInUse>(&entry);
        if (in_use == nullptr) continue;
        const PdfObjectId wanted{number, in_use->generation};
        Parsed& parsed = by_offset[in_use->offset];
        if (!parsed.result) {
            parsed.result = pdf_parse_indirect_object(data, in_use->offset, std::nullopt, context);
            if (parsed.result->is_ok()) parsed.id = parsed.result->value().id;
        }
        if (parsed.result->is_err()) {
            problems.push_back({wanted, PdfReadError::parse("cannot read xref object " + id_text(number, in_use->generation) +
                                                    " at byte " + std::to_string(in_use->offset) + ": " +
                                                    parsed.result->error().display())});
        } else if (parsed.id != wanted) {
            problems.push_back({wanted, PdfReadError::parse("xref expected object " + id_text(number, in_use->generation) +
                                                    " at byte " + std::to_string(in_use->offset) + ", found " +
                                                    id_text(parsed.id.number, parsed.id.generation))});
        } else {
            // Only one entry can name this id, so the parsed object moves into the table.
            QM_VERIFY(!parsed.taken);
            parsed.taken = true;
            objects.insert_or_assign(wanted, std::move(parsed.result->value().object));
        }
    }
    return problems;
}

}  // namespace

void pdf_merge_stream_trailer(PdfDictionary& trailer, const PdfDictionary& stream_dict) {
    static constexpr std::string_view kStreamOnly[] = {"F",     "W",      "DL",      "Type",        "Index",
                                                       "Length", "Filter", "FFilter", "DecodeParms", "FDecodeParms"};
    for (const auto& [key, value] : stream_dict) {
        if (std::find(std::begin(kStreamOnly), std::end(kStreamOnly), key) != std::end(kStreamOnly)) continue;
        trailer.try_emplace(key, value);
    }
}

PdfResult<Unit> pdf_read_xref_chain(std::span<const std::uint8_t> data, std::uint32_t offset, XrefTable& xref,
                                    PdfDictionary& trailer, std::set<std::uint32_t>& visited,
                                    const PdfParseContext& context) {
    for (;;) {
        if (!visited.insert(offset).second) return Unit{};
        PdfLexer lexer{data, std::min<std::size_t>(offset, data.size()), context.scope};
        pdf_skip_whitespace(lexer);
        XrefTable section;
        PdfDictionary section_trailer;
        if (pdf_match_keyword(lexer, "xref")) {
            auto classic = read_classic_section(lexer, section, context.scope);
            if (classic.is_err()) return make_err(wrapped("classic xref", offset, classic.error()));
            section_trailer = std::move(classic).value();
            // A hybrid section: the stream's entries beat the table's for the same numbers.
            std::optional<PdfDictionary> supplement_dict;
            if (const auto supplement = dictionary_u32(section_trailer, "XRefStm")) {
                if (*supplement == offset) return make_err(PdfReadError::parse("XRefStm points to its own table"));
                XrefTable stream_entries;
                auto stream_dict = pdf_read_xref_stream(data, *supplement, stream_entries, context);
                if (stream_dict.is_err()) {
                    return make_err(wrapped("supplemental xref stream", *supplement, stream_dict.error()));
                }
                for (auto& [number, entry] : stream_entries) section.insert_or_assign(number, entry);
                supplement_dict = std::move(stream_dict).value();
            }
            for (const auto& [key, value] : section_trailer) trailer.try_emplace(key, value);
            if (supplement_dict) pdf_merge_stream_trailer(trailer, *supplement_dict);
        } else {
            auto stream_dict = pdf_read_xref_stream(data, offset, section, context);
            if (stream_dict.is_err()) return make_err(wrapped("xref stream", offset, stream_dict.error()));
            section_trailer = std::move(stream_dict).value();
            pdf_merge_stream_trailer(trailer, section_trailer);
        }
        for (const auto& [number, entry] : section) xref.try_emplace(number, entry);
        const auto previous = dictionary_u32(section_trailer, "Prev");
        if (!previous) return Unit{};
        offset = *previous;
    }
}

PdfScanResult pdf_scan_objects(std::span<const std::uint8_t> data, const PdfParseContext& context) {
    PdfScanResult result;
    PdfReadLimits default_limits;
    PdfReadScope own_scope(default_limits);
    PdfReadScope* scope = context.scope != nullptr ? context.scope : &own_scope;
    std::optional<EndstreamIndex> own_index;
    const EndstreamIndex* endstreams = context.endstreams;
    if (endstreams == nullptr) endstreams = &own_index.emplace(data);

    for (std::size_t pos = 0; pos < data.size();) {
        const std::uint8_t byte = data[pos];
        const bool candidate = byte >= '0' && byte <= '9' && (pos == 0 || !pdf_is_regular(data[pos - 1]));
        if (!candidate) {
            ++pos;
            continue;
        }
        const std::uint64_t values_before = scope->values;
        PdfLexer lexer{data, pos, scope};
        auto parsed = pdf_parse_indirect_object_with(lexer, std::nullopt, endstreams, context.stream_data_in_place);
        if (parsed.is_ok() && parsed.value().end > pos) {
            const std::size_t end = parsed.value().end;
            result.objects.insert_or_assign(parsed.value().id, std::move(parsed.value().object));
            pos = end;
            continue;
        }
        // What a failed candidate parsed is dropped, so it no longer counts; the bytes it read do.
        const bool out_of_values = scope->values > scope->limits->max_values;
        scope->values = values_before;
        if (out_of_values || !scope->spend_scan_work(std::max<std::size_t>(lexer.pos - pos, 1), data.size())) break;
        ++pos;
    }
    if (auto trailer = pdf_find_trailer(data, {scope, endstreams})) result.trailer = std::move(*trailer);
    return result;
}

std::optional<PdfDictionary> pdf_find_trailer(std::span<const std::uint8_t> data, const PdfParseContext& context) {
    constexpr std::string_view keyword = "trailer";
    PdfReadLimits default_limits;
    PdfReadScope own_scope(default_limits);
    PdfReadScope* scope = context.scope != nullptr ? context.scope : &own_scope;
    auto search_end = data.end();
    for (;;) {
        const auto found = std::find_end(data.begin(), search_end, keyword.begin(), keyword.end());
        if (found == search_end) return std::nullopt;
        const std::size_t at = static_cast<std::size_t>(found - data.begin());
        PdfLexer lexer{data, at + keyword.size(), scope};
        pdf_skip_whitespace(lexer);
        const std::uint64_t values_before = scope->values;
        auto dict = pdf_parse_dictionary(lexer, 0);
        if (dict.is_ok()) return std::move(dict).value();
        scope->values = values_before;
        if (!scope->spend_scan_work(std::max<std::size_t>(lexer.pos - at, 1), data.size())) return std::nullopt;
        // The next search ends inside this keyword, so the occurrence before it is found next.
        search_end = found + static_cast<std::ptrdiff_t>(keyword.size()) - 1;
    }
}

PdfResult<Unit> pdf_resolve_indirect_lengths(std::span<const std::uint8_t> data, const XrefTable& xref,
                                             PdfObjectTable& objects, const PdfParseContext& context) {
    struct Reread {
        PdfObjectId id;
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::vector<Reread> rereads;
    for (const auto& [number, entry] : xref) {
        const auto* in_use = std::get_if<XrefInUse>(&entry);
        if (in_use == nullptr) continue;
        const PdfObjectId id{number, in_use->generation};
        const auto stored = objects.find(id);
        if (stored == objects.end()) continue;
        const PdfStream* stream = stored->second.as_stream();
        const PdfObject* length = stream ? dictionary_get(stream->dict, "Length") : nullptr;
        if (length == nullptr || length->as_reference() == nullptr) continue;
        // An endless or broken chain, or a value of another kind, leaves the stream as it is.
        auto resolved = pdf_resolve_reference(objects, *length);
        if (resolved.is_err()) continue;
        if (const auto value = integer_u32(*resolved.value())) rereads.push_back({id, in_use->offset, *value});
    }
    for (const Reread& reread : rereads) {
        PdfIndirectObject object = TRY(pdf_parse_indirect_object(data, reread.offset, reread.length, context));
        if (object.id != reread.id) {
            return make_err(PdfReadError::parse("xref expected object " + id_text(reread.id.number, reread.id.generation) +
                                        ", found " + id_text(object.id.number, object.id.generation)));
        }
        if (object.object.as_stream() == nullptr) {
            return make_err(PdfReadError::parse("object " + id_text(reread.id.number, reread.id.generation) +
                                        " with an indirect Length is not a stream"));
        }
        objects.insert_or_assign(reread.id, std::move(object.object));
    }
    return Unit{};
}

namespace {

PdfResult<PdfDocument> parse_document(std::span<const std::uint8_t> data, const PdfReadLimits& limits,
                                      bool stream_data_in_place) {
    if (data.size() > limits.max_input_bytes) {
        return make_err(PdfReadError::parse("PDF data exceeds " + std::to_string(limits.max_input_bytes) + " bytes"));
    }
    PdfDocument document;
    document.version = TRY(read_header_version(data));
    PdfReadScope scope(limits);
    const EndstreamIndex endstreams(data);
    const PdfParseContext context{&scope, &endstreams, stream_data_in_place};

    bool scan = true;
    if (const auto start = find_startxref(data)) {
        XrefTable xref;
        std::set<std::uint32_t> visited;
        // A broken chain is dropped whole; the keys it merged stay.
        if (pdf_read_xref_chain(data, *start, xref, document.trailer, visited, context).is_ok()) {
            const std::vector<Problem> problems = load_in_use_entries(data, xref, document.objects, context);
            if (!problems.empty()) {
                PdfScanResult repair = pdf_scan_objects(data, context);
                for (const Problem& problem : problems) {
                    const auto found = repair.objects.find(problem.id);
                    if (found == repair.objects.end()) return make_err(problem.error);
                    document.objects.insert_or_assign(problem.id, std::move(found->second));
                }
            }
            TRY(pdf_resolve_indirect_lengths(data, xref, document.objects, context));
            if (!pdf_is_encrypted(document)) {
                TRY(pdf_expand_object_streams(document.objects, &xref, &scope));
                // Objects taken from object streams can serve as lengths too.
                TRY(pdf_resolve_indirect_lengths(data, xref, document.objects, context));
            }
            scan = document.objects.empty();
        }
    }
    if (scan) {
        PdfScanResult scanned = pdf_scan_objects(data, context);
        document.objects = std::move(scanned.objects);
        if (document.trailer.empty()) document.trailer = std::move(scanned.trailer);
        if (!pdf_is_encrypted(document)) TRY(pdf_expand_object_streams(document.objects, nullptr, &scope));
    }
    if (document.trailer.empty()) {
        if (auto trailer = pdf_find_trailer(data, context)) document.trailer = std::move(*trailer);
    }
    if (document.objects.empty()) return make_err(PdfReadError::parse("PDF contains no indirect objects"));
    document.max_object_number = document.objects.rbegin()->first.number;
    return document;
}

}  // namespace

PdfResult<PdfDocument> PdfDocument::parse(std::span<const std::uint8_t> data, const PdfReadLimits& limits) {
    return parse_document(data, limits, false);
}

PdfResult<PdfDocument> PdfDocument::parse_in_place(std::span<const std::uint8_t> data, const PdfReadLimits& limits) {
    return parse_document(data, limits, true);
}

bool pdf_is_encrypted(const PdfDocument& document) { return document.trailer.contains("Encrypt"); }

Result<std::vector<std::uint8_t>, IoError> read_pdf_file(const std::string& path) {
    return read_regular_file(path, kMaxU32);
}

PdfResult<PdfDocument> pdf_open_file(const std::string& path) {
    auto bytes = read_pdf_file(path);
    if (bytes.is_err()) return make_err(PdfReadError::io(bytes.error()));
    return PdfDocument::parse(bytes.value());
}

}  // namespace qm::pdfread
