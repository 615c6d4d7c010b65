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

PdfResult<std::size_t> find_header(std::span<const std::uint8_t> data) {
    const auto found = std::search(data.begin(), data.end(), kHeader.begin(), kHeader.end());
    if (found == data.end()) return make_err(PdfReadError::parse("missing PDF header"));
    return static_cast<std::size_t>(found - data.begin());
}

PdfResult<std::string> read_header_version(std::span<const std::uint8_t> data, std::size_t header_offset) {
    auto end = data.begin() + static_cast<std::ptrdiff_t>(header_offset + kHeader.size());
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

// A stream's Length when it is a reference; null for other objects.
const PdfObject* length_reference(const PdfObject& object) {
    const PdfStream* stream = object.as_stream();
    const PdfObject* length = stream ? dictionary_get(stream->dict, "Length") : nullptr;
    return length != nullptr && length->as_reference() != nullptr ? length : nullptr;
}

// That reference resolved to an integer; nothing for other objects and for an endless or broken
// chain or a value of another kind.
std::optional<std::uint32_t> resolved_indirect_length(const PdfObjectTable& objects, const PdfObject& object) {
    const PdfObject* length = length_reference(object);
    if (length == nullptr) return std::nullopt;
    auto resolved = pdf_resolve_reference(objects, *length);
    if (resolved.is_err()) return std::nullopt;
    return integer_u32(*resolved.value());
}

// A stream that views its data in the file takes a copy of it.
void own_stream_data(PdfObject& object) {
    PdfStream* stream = object.as_stream();
    if (stream == nullptr || stream->data_in_file.empty()) return;
    stream->data.assign(stream->data_in_file.begin(), stream->data_in_file.end());
    stream->data_in_file = {};
}

// Where the scan found each object it holds, in file order, and the streams among them whose
// Length is a reference.
struct ScanDefinitions {
    std::map<PdfObjectId, std::size_t> offset_of;               // the definition that counts
    std::vector<std::pair<std::size_t, PdfObjectId>> in_order;  // every definition met
    std::vector<std::pair<std::size_t, PdfObjectId>> indirect_length_streams;

    void define(PdfObjectId id, std::size_t offset) {
        offset_of.insert_or_assign(id, offset);
        in_order.emplace_back(offset, id);
    }
    bool counts(PdfObjectId id, std::size_t offset) const {
        const auto found = offset_of.find(id);
        return found != offset_of.end() && found->second == offset;
    }
};

// The scan holds the streams whose Length is a reference as views of the data, found without
// their length. Each, in file order, is read again with its resolved length, or as it was found
// when that fails, and the objects that stood inside its data are dropped. Streams that follow
// one another cover apart ranges, so the definitions are walked once.
void reread_scanned_streams(std::span<const std::uint8_t> data, ScanDefinitions& definitions, PdfObjectTable& objects,
                            const PdfParseContext& context) {
    for (const auto& stream : definitions.indirect_length_streams) {
        const std::size_t offset = stream.first;
        const PdfObjectId id = stream.second;
        // A later definition of the id, or one inside a stream read before, is gone.
        if (!definitions.counts(id, offset)) continue;
        const auto read_with = [&](std::optional<std::uint32_t> length) -> std::optional<PdfIndirectObject> {
            auto read = pdf_parse_indirect_object(data, offset, length, context);
            if (read.is_err()) return std::nullopt;
            return std::move(read).value();
        };
        std::optional<PdfIndirectObject> reread;
        if (const auto length = resolved_indirect_length(objects, objects.at(id))) reread = read_with(length);
        if (!reread) reread = read_with(std::nullopt);
        if (!reread) {
            // Only the data limits can refuse what parsed before; no view of the data is kept.
            objects.erase(id);
            definitions.offset_of.erase(id);
            continue;
        }
        const auto& in_order = definitions.in_order;
        auto inside = std::upper_bound(in_order.begin(), in_order.end(), offset,
                                       [](std::size_t at, const auto& definition) { return at < definition.first; });
        for (; inside != in_order.end() && inside->first < reread->end; ++inside) {
            if (!definitions.counts(inside->second, inside->first)) continue;
            objects.erase(inside->second);
            definitions.offset_of.erase(inside->second);
        }
        objects.insert_or_assign(id, std::move(reread->object));
    }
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
    ScanDefinitions definitions;

    for (std::size_t pos = 0; pos < data.size();) {
        const std::uint8_t byte = data[pos];
        const bool candidate = byte >= '0' && byte <= '9' && (pos == 0 || !pdf_is_regular(data[pos - 1]));
        if (!candidate) {
            ++pos;
            continue;
        }
        const std::uint64_t values_before = scope->values;
        PdfLexer lexer{data, pos, scope};
        // Viewed in place first: a stream with a Length reference is read again below.
        auto parsed = pdf_parse_indirect_object_with(lexer, std::nullopt, endstreams, true);
        if (parsed.is_ok() && parsed.value().end > pos) {
            const PdfObjectId id = parsed.value().id;
            std::size_t next = parsed.value().end;
            if (length_reference(parsed.value().object) != nullptr) {
                // Its data ran to the first endstream keyword that white space or a delimiter
                // precedes, which can lie past objects of its own: those are scanned too.
                definitions.indirect_length_streams.emplace_back(pos, id);
                next = pos + 1;
            } else if (!context.stream_data_in_place) {
                own_stream_data(parsed.value().object);
            }
            result.objects.insert_or_assign(id, std::move(parsed.value().object));
            definitions.define(id, pos);
            pos = next;
            continue;
        }
        // What a failed candidate parsed is dropped, so it no longer counts; the bytes it read do.
        const bool out_of_values = scope->values > scope->limits->max_values;
        scope->values = values_before;
        if (out_of_values || !scope->spend_scan_work(std::max<std::size_t>(lexer.pos - pos, 1), data.size())) break;
        ++pos;
    }
    reread_scanned_streams(data, definitions, result.objects, {scope, endstreams, context.stream_data_in_place});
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
        // An endless or broken chain, or a value of another kind, leaves the stream as it is.
        if (const auto value = resolved_indirect_length(objects, stored->second)) {
            rereads.push_back({id, in_use->offset, *value});
        }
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

// Reads the objects the cross-reference data at "startxref" names into the document; false when
// that data is missing or broken, so that the file must be scanned instead.
PdfResult<bool> read_through_xref(std::span<const std::uint8_t> data, PdfDocument& document,
                                  const PdfParseContext& context) {
    const auto start = find_startxref(data);
    if (!start) return false;
    XrefTable xref;
    std::set<std::uint32_t> visited;
    // A broken chain is dropped whole; the keys it merged stay.
    if (pdf_read_xref_chain(data, *start, xref, document.trailer, visited, context).is_err()) return false;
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
        TRY(pdf_expand_object_streams(document.objects, &xref, context.scope));
        // Objects taken from object streams can serve as lengths too.
        TRY(pdf_resolve_indirect_lengths(data, xref, document.objects, context));
    }
    return !document.objects.empty();
}

PdfResult<PdfDocument> parse_document(std::span<const std::uint8_t> data, const PdfReadLimits& limits,
                                      bool stream_data_in_place) {
    if (data.size() > limits.max_input_bytes) {
        return make_err(PdfReadError::parse("PDF data exceeds " + std::to_string(limits.max_input_bytes) + " bytes"));
    }
    PdfDocument document;
    const std::size_t header_offset = TRY(find_header(data));
    document.version = TRY(read_header_version(data, header_offset));
    PdfReadScope scope(limits);
    const EndstreamIndex endstreams(data);
    const PdfParseContext context{&scope, &endstreams, stream_data_in_place};

    bool scan = !TRY(read_through_xref(data, document, context));
    if (scan && header_offset > 0) {
        // Bytes printed ahead of the file (a writer's banner on the same output) leave every
        // offset counted from the header.
        const auto from_header = data.subspan(header_offset);
        const EndstreamIndex endstreams_from_header(from_header);
        PdfDocument shifted;
        auto read = read_through_xref(from_header, shifted, {&scope, &endstreams_from_header, stream_data_in_place});
        if (read.is_ok() && read.value()) {
            shifted.version = std::move(document.version);
            document = std::move(shifted);
            scan = false;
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
