#include "pdfread/text_fonts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "fonts/bare_cff.h"
#include "fonts/cmap.h"
#include "fonts/post_glyph_names.h"
#include "fonts/standard14_faces.h"
#include "fonts/standard14_widths.h"
#include "fonts/type1_program.h"
#include "pdfread/content_tokens.h"
#include "pdfread/filters.h"
#include "pdfread/glyph_names.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"
#include "pdfread/text_string.h"
#include "pdfread/truetype_glyphs.h"

namespace qm::pdfread {
namespace {

constexpr char32_t kNoText = 0xFFFD;

// A character code or CID: an Integer in 0..65535, or a Real in that range rounded half away from
// zero.
std::optional<std::uint16_t> code_number(const PdfObject& object) {
    if (const auto* integer = object.as_integer()) {
        if (*integer < 0 || *integer > 65535) return std::nullopt;
        return static_cast<std::uint16_t>(*integer);
    }
    if (const auto* real = object.as_real()) {
        if (!(*real >= 0.0f && *real <= 65535.0f)) return std::nullopt;
        return saturating_cast<std::uint16_t>(round_half_away(*real));
    }
    return std::nullopt;
}

ToUnicodeMap read_to_unicode(const PdfDocument& document, const PdfDictionary& font, PdfReadScope* scope) {
    const PdfObject* value = resolved_entry(document.objects, font, "ToUnicode");
    const PdfStream* stream = value ? value->as_stream() : nullptr;
    if (stream == nullptr) return {};
    auto decoded = pdf_decode_stream(*stream, scope);
    if (decoded.is_err()) return {};
    return parse_to_unicode_cmap(decoded.value());
}

bool has_multi_byte_codes(const ToUnicodeMap& map) {
    for (const auto& [key, text] : map.chars) {
        if (key.first > 1) return true;
    }
    for (const ToUnicodeRange& range : map.ranges) {
        if (range.code_length > 1) return true;
    }
    return false;
}

// How deep UseCMap entries are followed; real CMaps use one predefined CMap at most.
constexpr int kUseCmapDepth = 4;

// A CMap: an identity one by name, or a stream on top of what its UseCMap entry uses.
CidCmap read_cid_cmap(const PdfDocument& document, const PdfObject& value, PdfReadScope* scope, int depth) {
    if (const PdfName* name = value.as_name()) {
        if (name->bytes == "Identity-H" || name->bytes == "Identity-V") return CidCmap::identity(name->bytes == "Identity-V");
        return {};
    }
    const PdfStream* stream = value.as_stream();
    if (stream == nullptr) return {};
    CidCmap base;
    if (const PdfObject* used = resolved_entry(document.objects, stream->dict, "UseCMap"); used && depth > 0)
        base.use(read_cid_cmap(document, *used, scope, depth - 1));
    if (const PdfObject* mode = resolved_entry(document.objects, stream->dict, "WMode")) {
        const std::int64_t* integer = mode->as_integer();
        base.vertical = integer != nullptr && *integer == 1;
    }
    auto decoded = pdf_decode_stream(*stream, scope);
    if (decoded.is_err()) return base;
    return parse_cid_cmap(decoded.value(), std::move(base));
}

// The font's Encoding when it is an embedded CMap with codespace ranges.
std::optional<CidCmap> read_embedded_cmap(const PdfDocument& document, const PdfDictionary& font, PdfReadScope* scope) {
    const PdfObject* encoding = resolved_entry(document.objects, font, "Encoding");
    if (encoding == nullptr || encoding->as_stream() == nullptr) return std::nullopt;
    CidCmap cmap = read_cid_cmap(document, *encoding, scope, kUseCmapDepth);
    if (!cmap.has_codespaces()) return std::nullopt;
    return cmap;
}

bool composite_two_byte_codes(const PdfDocument& document, const PdfDictionary& font, const ToUnicodeMap& map) {
    const PdfObject* encoding = resolved_entry(document.objects, font, "Encoding");
    if (const PdfName* name = encoding ? encoding->as_name() : nullptr) {
        if (name->bytes == "Identity-H" || name->bytes == "Identity-V") return true;
    }
    return has_multi_byte_codes(map);
}

PdfBaseEncoding encoding_of_name(const PdfObject* value) {
    const PdfName* name = value ? value->as_name() : nullptr;
    if (name == nullptr) return PdfBaseEncoding::Standard;
    return pdf_encoding_from_name(name->bytes).value_or(PdfBaseEncoding::Standard);
}

// Walks a Differences array: a number sets the next code and each name takes the next code (up
// to 65535); anything else is skipped without taking a code.
template <typename Visit>
void for_each_difference(const PdfDocument& document, const PdfArray& differences, Visit&& visit) {
    std::uint32_t code = 0;
    for (const PdfObject& element : differences) {
        const PdfObject* value = resolve_or_null(document.objects, element);
        if (value == nullptr) continue;
        if (const auto number = code_number(*value)) {
            code = *number;
        } else if (const PdfName* name = value->as_name()) {
            visit(code, std::string_view(name->bytes));
            code = std::min<std::uint32_t>(code + 1, 65535);
        }
    }
}

void read_simple_encoding(const PdfDocument& document, const PdfDictionary& font, GlyphNameList names,
                          PdfTextFont& out) {
    const PdfObject* encoding = resolved_entry(document.objects, font, "Encoding");
    if (encoding == nullptr) return;
    const PdfDictionary* dict = encoding->as_dictionary();
    if (dict == nullptr) {
        out.base_encoding = encoding_of_name(encoding);
        return;
    }
    out.base_encoding = encoding_of_name(resolved_entry(document.objects, *dict, "BaseEncoding"));
    const PdfObject* differences = resolved_entry(document.objects, *dict, "Differences");
    const PdfArray* array = differences ? differences->as_array() : nullptr;
    if (array == nullptr) return;
    for_each_difference(document, *array, [&out, names](std::uint32_t code, std::string_view name) {
        if (code > 255) return;
        if (auto text = glyph_name_to_text(name, names)) out.differences[static_cast<std::uint8_t>(code)] = std::move(*text);
    });
}

// Resolves a resource category for its failure only; the text needs nothing of it.
PdfResult<const PdfDictionary*> resolve_category(const PdfDocument& document, const PdfDictionary& resources,
                                                 std::string_view key) {
    const PdfObject* value = dictionary_get(resources, key);
    if (value == nullptr) return nullptr;
    const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, *value));
    return resolved->as_dictionary();
}

void append_code_point(std::string& out, char32_t code_point) {
    if (code_point == 0 || (code_point >= 0xD800 && code_point <= 0xDFFF)) return;
    append_utf8(out, code_point);
}

// The ToUnicode text of the bytes, codes of one to four bytes; nothing when no code was found.
std::optional<std::string> to_unicode_text(const ToUnicodeMap& map, std::string_view bytes) {
    std::string out;
    bool hit = false;
    std::uint32_t code = 0;
    std::uint8_t length = 0;
    for (const char byte : bytes) {
        code = code << 8 | static_cast<std::uint8_t>(byte);
        ++length;
        if (auto text = map.lookup(length, code)) {
            out += *text;
            hit = true;
        } else if (length < 4) {
            continue;
        } else {
            append_utf8(out, kNoText);
        }
        code = 0;
        length = 0;
    }
    if (length > 0) {
        if (auto text = map.lookup(length, code)) {
            out += *text;
            hit = true;
        } else {
            append_utf8(out, kNoText);
        }
    }
    if (!hit) return std::nullopt;
    return out;
}

// The text of a single-byte code: its Differences entry, else its base encoding's character.
void append_simple_code_text(const PdfTextFont& font, std::uint8_t code, std::string& out) {
    if (const auto found = font.differences.find(code); found != font.differences.end()) {
        out += found->second;
    } else {
        append_code_point(out, base_encoding_code_point(font.base_encoding, code));
    }
}

// A glyph of the CID the program's cmap names gives its character; any other code stands for
// itself.
void append_composite_code_text(const PdfTextFont& font, const CharacterCode& code, std::string& out) {
    if (!font.glyph_characters.empty()) {
        const std::uint16_t glyph = code.cid < font.cid_glyphs.size() ? font.cid_glyphs[code.cid] : code.cid;
        const auto found = font.glyph_characters.find(glyph);
        append_code_point(out, found != font.glyph_characters.end() ? found->second : char32_t{0});
        return;
    }
    if (code.code < 0x110000) append_code_point(out, static_cast<char32_t>(code.code));
}

std::string simple_font_text(const PdfTextFont& font, std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) append_simple_code_text(font, static_cast<std::uint8_t>(byte), out);
    return out;
}


// A width: a number, negative or NaN giving 0.
std::optional<float> width_number(const PdfObject* value) {
    if (value == nullptr) return std::nullopt;
    if (const auto* integer = value->as_integer()) return *integer < 0 ? 0.0f : static_cast<float>(*integer);
    if (const auto* real = value->as_real()) return *real >= 0.0f ? *real : 0.0f;
    return std::nullopt;
}

// A number of a W2 entry: any finite number.
std::optional<float> signed_number(const PdfObject* value) {
    const auto number = value ? pdf_operand_to_f32(*value) : std::nullopt;
    return number && std::isfinite(*number) ? number : std::nullopt;
}

// The entries of a CIDFont's W (N = 1) or W2 (N = 3) array (ISO 32000-1 §9.7.4.3): "c [v…]",
// N numbers for each of the CIDs from c, and "c_first c_last v…", the same N for each CID of the
// range; a later entry wins. `store(cid, values)` takes each CID's numbers once, `number` reads
// one number.
template <std::size_t N, typename Number, typename Store>
void read_cid_metric_array(const PdfDocument& document, const PdfArray& w, Number&& number, Store&& store) {
    struct Entry {
        std::uint16_t first, last;
        std::array<float, N> values;
    };
    const auto values_at = [&](const PdfArray& array, std::size_t from) -> std::optional<std::array<float, N>> {
        std::array<float, N> values{};
        for (std::size_t k = 0; k < N; ++k) {
            const auto value = number(resolve_or_null(document.objects, array[from + k]));
            if (!value) return std::nullopt;
            values[k] = *value;
        }
        return values;
    };
    std::vector<Entry> entries;
    std::size_t i = 0;
    while (i < w.size()) {
        const PdfObject* first_value = resolve_or_null(document.objects, w[i]);
        const auto first = first_value ? code_number(*first_value) : std::nullopt;
        if (!first) {
            ++i;
            continue;
        }
        if (i + 1 == w.size()) break;
        const PdfObject* next = resolve_or_null(document.objects, w[i + 1]);
        if (next == nullptr) {
            ++i;
            continue;
        }
        if (const PdfArray* run = next->as_array()) {
            // Consecutive CIDs from `first`, stopping past 65535.
            for (std::size_t j = 0; (j + 1) * N <= run->size() && *first + j <= 65535; ++j) {
                const auto cid = static_cast<std::uint16_t>(*first + j);
                if (const auto values = values_at(*run, j * N)) entries.push_back({cid, cid, *values});
            }
            i += 2;
            continue;
        }
        const auto last = code_number(*next);
        if (!last) {
            ++i;
            continue;
        }
        if (i + 2 + N > w.size()) break;
        if (const auto values = values_at(w, i + 2); values && *first <= *last) entries.push_back({*first, *last, *values});
        i += 2 + N;
    }
    // From the last entry back, each CID is stored by the first entry that reaches it: `unset`
    // skips the CIDs already stored, so ranges overlapping by the thousand cost one pass.
    std::vector<std::uint32_t> unset(65537);
    std::iota(unset.begin(), unset.end(), 0u);
    const auto next_unset = [&](std::uint32_t cid) {
        while (unset[cid] != cid) cid = unset[cid] = unset[unset[cid]];
        return cid;
    };
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        for (std::uint32_t cid = next_unset(entry->first); cid <= entry->last; cid = next_unset(cid + 1)) {
            store(static_cast<std::uint16_t>(cid), entry->values);
            unset[cid] = cid + 1;
        }
    }
}

// Widths of consecutive codes from `first`, stopping past 65535.
void store_width_run(const PdfDocument& document, const PdfArray& widths, std::uint32_t first,
                     std::unordered_map<std::uint16_t, float>& out) {
    for (std::size_t j = 0; j < widths.size() && first + j <= 65535; ++j) {
        if (auto width = width_number(resolve_or_null(document.objects, widths[j])))
            out[static_cast<std::uint16_t>(first + j)] = *width;
    }
}

void read_cid_widths(const PdfDocument& document, const PdfArray& w, std::unordered_map<std::uint16_t, float>& out) {
    read_cid_metric_array<1>(document, w, width_number,
                             [&out](std::uint16_t cid, const std::array<float, 1>& width) { out[cid] = width[0]; });
}

// W2: each CID's advance down the column and the position of its vertical origin.
void read_cid_vertical_metrics(const PdfDocument& document, const PdfArray& w2,
                               std::unordered_map<std::uint16_t, VerticalGlyphMetrics>& out) {
    read_cid_metric_array<3>(document, w2, signed_number, [&out](std::uint16_t cid, const std::array<float, 3>& v) {
        out[cid] = VerticalGlyphMetrics{v[0], v[1], v[2]};
    });
}

enum class EmbeddedProgramKey : std::uint8_t { FontFile2, FontFile3, FontFile };

// The first non-empty decoded program of the descriptor, with the id of its stream.
struct EmbeddedProgram {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::optional<PdfObjectId> id;
    EmbeddedProgramKey key = EmbeddedProgramKey::FontFile2;
};

EmbeddedProgram read_embedded_font_program(const PdfDocument& document, const PdfDictionary& descriptor,
                                           PdfReadScope* scope) {
    constexpr std::pair<std::string_view, EmbeddedProgramKey> kKeys[] = {
        {"FontFile2", EmbeddedProgramKey::FontFile2},
        {"FontFile3", EmbeddedProgramKey::FontFile3},
        {"FontFile", EmbeddedProgramKey::FontFile},
    };
    for (const auto& [key, kind] : kKeys) {
        const PdfObject* entry = dictionary_get(descriptor, key);
        const PdfObject* value = entry ? resolve_or_null(document.objects, *entry) : nullptr;
        const PdfStream* stream = value ? value->as_stream() : nullptr;
        if (stream == nullptr) continue;
        auto decoded = pdf_decode_stream(*stream, scope);
        if (decoded.is_err() || decoded.value().empty()) continue;
        EmbeddedProgram program{std::make_shared<const std::vector<std::uint8_t>>(std::move(decoded).value()), {},
                                kind};
        if (const PdfObjectId* id = entry->as_reference()) program.id = *id;
        return program;
    }
    return {};
}

bool is_glyph_hex_name(std::string_view name) {
    if (name.size() != 5 || name[0] != 'g') return false;
    for (const char c : name.substr(1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// A Type3 font's FontMatrix: six finite numbers, else none.
std::optional<std::array<float, 6>> type3_font_matrix(const PdfDocument& document, const PdfDictionary& font) {
    const PdfArray* matrix = resolved_array_entry(document.objects, font, "FontMatrix");
    if (matrix == nullptr || matrix->size() != 6) return std::nullopt;
    std::array<float, 6> out{};
    for (std::size_t i = 0; i < 6; ++i) {
        const PdfObject* value = resolve_or_null(document.objects, (*matrix)[i]);
        const auto v = value ? pdf_operand_to_f32(*value) : std::nullopt;
        if (!v || !std::isfinite(*v)) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

// The glyph ids a Type3 font of this house's writer names in its Differences ("g" + 4 hex digits).
void read_type3_glyph_table(const PdfDocument& document, const PdfDictionary& font, PdfFontDrawing& out) {
    const PdfDictionary* encoding = resolved_dictionary_entry(document.objects, font, "Encoding");
    const PdfArray* differences = encoding ? resolved_array_entry(document.objects, *encoding, "Differences") : nullptr;
    if (differences == nullptr) return;
    std::vector<std::uint16_t> table(256, 0);
    bool stored = false;
    for_each_difference(document, *differences, [&](std::uint32_t code, std::string_view name) {
        if (code > 255 || !is_glyph_hex_name(name)) return;
        std::from_chars(name.data() + 1, name.data() + 5, table[code], 16);
        stored = true;
    });
    if (!stored) return;
    out.glyph_map = GlyphIdMapKind::Table;
    out.glyph_table = std::move(table);
}

// The glyph procedures of a Type3 font, by the names its Differences give the codes.
void read_type3_procedures(const PdfDocument& document, const PdfDictionary& font, PdfFontDrawing& out) {
    const PdfDictionary* procedures = resolved_dictionary_entry(document.objects, font, "CharProcs");
    const PdfDictionary* encoding = resolved_dictionary_entry(document.objects, font, "Encoding");
    const PdfArray* differences = encoding ? resolved_array_entry(document.objects, *encoding, "Differences") : nullptr;
    if (procedures == nullptr || differences == nullptr) return;
    out.type3_procedures.assign(256, std::nullopt);
    for_each_difference(document, *differences, [&](std::uint32_t code, std::string_view name) {
        const PdfObject* procedure = code < 256 ? dictionary_get(*procedures, name) : nullptr;
        if (const PdfObjectId* id = procedure ? procedure->as_reference() : nullptr) out.type3_procedures[code] = *id;
    });
    if (const auto matrix = type3_font_matrix(document, font)) out.type3_matrix = *matrix;
    if (const PdfObject* resources = dictionary_get(font, "Resources")) out.type3_resources = *resources;
}

void read_cid_to_gid_map(const PdfDocument& document, const PdfDictionary* descendant, PdfFontDrawing& out,
                         PdfReadScope* scope) {
    if (descendant == nullptr) return;
    const PdfObject* map = resolved_entry(document.objects, *descendant, "CIDToGIDMap");
    if (map == nullptr) {
        // Without a map a TrueType CID font's glyph ids are its CIDs; writers often leave it out.
        if (dictionary_name_is(*descendant, "Subtype", "CIDFontType2")) out.glyph_map = GlyphIdMapKind::Identity;
        return;
    }
    if (const PdfName* name = map->as_name()) {
        if (name->bytes == "Identity") out.glyph_map = GlyphIdMapKind::Identity;
        return;
    }
    const PdfStream* stream = map->as_stream();
    if (stream == nullptr) return;
    auto decoded = pdf_decode_stream(*stream, scope);
    if (decoded.is_err()) return;
    const std::vector<std::uint8_t>& bytes = decoded.value();
    out.glyph_table.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < out.glyph_table.size(); ++i)
        out.glyph_table[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    out.glyph_map = GlyphIdMapKind::Table;
}

const PdfDictionary* first_descendant(const PdfDocument& document, const PdfDictionary& font) {
    const PdfArray* descendants = resolved_array_entry(document.objects, font, "DescendantFonts");
    if (descendants == nullptr || descendants->empty()) return nullptr;
    const PdfObject* first = resolve_or_null(document.objects, descendants->front());
    return first ? first->as_dictionary() : nullptr;
}

std::string_view trim_both(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

// The face name of a BaseFont text: white space, leading slashes and quotes trimmed, a six-letter
// subset tag dropped. An own Type3 alias "{face}-T3-{hh}-B{n}" gives the face and strength n.
struct PdfFontName {
    std::string face;
    std::uint32_t bold_strength = 0;
    bool own_type3_alias = false;
};

PdfFontName parse_pdf_font_name(std::string_view base_font) {
    std::string_view text = trim_white_space(base_font);
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    text = trim_both(trim_both(text, '"'), '\'');
    if (const std::size_t plus = text.find('+'); plus == 6) {
        bool letters = true;
        for (const char c : text.substr(0, 6)) letters = letters && std::isalpha(static_cast<unsigned char>(c));
        if (letters) text.remove_prefix(7);
    }
    PdfFontName out{std::string(text)};
    const std::size_t bold = text.rfind("-B");
    if (bold == std::string_view::npos) return out;
    const auto strength = parse_decimal_integer(text.substr(bold + 2), 0, UINT32_MAX);
    const std::string_view head = text.substr(0, bold);
    const std::size_t t3 = head.rfind("-T3-");
    if (!strength || t3 == std::string_view::npos || t3 == 0) return out;
    const std::string_view hex = head.substr(t3 + 4);
    if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[1])))
        return out;
    return {std::string(head.substr(0, t3)), static_cast<std::uint32_t>(*strength), true};
}

// A simple font's name-keyed program, made a CFF face, its codes mapped to glyphs by name: the
// Differences, else the Encoding's base encoding through the glyphs' standard names or text,
// else the program's own encoding.
void enter_named_program(const PdfDocument& document, const PdfDictionary& font, std::vector<std::uint8_t> face,
                         const std::vector<std::string>& glyph_names, const std::array<std::string, 256>& builtin,
                         PdfFontDrawing& out) {
    std::unordered_map<std::string_view, std::uint16_t> by_name;
    std::unordered_map<std::string, std::uint16_t> by_text;
    for (std::size_t gid = glyph_names.size(); gid-- > 1;) {
        const std::string& name = glyph_names[gid];
        if (name.empty()) continue;
        by_name.emplace(name, static_cast<std::uint16_t>(gid));
        if (auto text = glyph_name_to_text(name)) by_text.insert_or_assign(std::move(*text), static_cast<std::uint16_t>(gid));
    }
    const auto glyph_of_name = [&](std::string_view name) -> std::uint16_t {
        const auto found = by_name.find(name);
        return found == by_name.end() ? 0 : found->second;
    };
    const PdfObject* encoding = resolved_entry(document.objects, font, "Encoding");
    const PdfDictionary* encoding_dict = encoding ? encoding->as_dictionary() : nullptr;
    const PdfObject* base = encoding_dict ? resolved_entry(document.objects, *encoding_dict, "BaseEncoding") : encoding;
    const PdfName* base_name = base ? base->as_name() : nullptr;
    const auto base_encoding = base_name ? pdf_encoding_from_name(base_name->bytes) : std::nullopt;
    std::vector<std::uint16_t> table(256, 0);
    for (std::size_t code = 0; code < table.size(); ++code) {
        if (!base_encoding) {
            table[code] = glyph_of_name(builtin[code]);
            continue;
        }
        // The glyph of the character's standard name, else one whose name reads as the character:
        // reading names as text is lossy (dotlessi reads as i).
        const char32_t character = base_encoding_code_point(*base_encoding, static_cast<std::uint8_t>(code));
        const auto standard_name = character ? glyph_list_name(character) : std::nullopt;
        table[code] = standard_name ? glyph_of_name(*standard_name) : 0;
        if (table[code] != 0) continue;
        std::string text;
        append_utf8(text, character);
        const auto found = by_text.find(text);
        if (found != by_text.end()) table[code] = found->second;
    }
    const PdfArray* differences = encoding_dict ? resolved_array_entry(document.objects, *encoding_dict, "Differences") : nullptr;
    if (differences != nullptr) {
        for_each_difference(document, *differences, [&](std::uint32_t code, std::string_view name) {
            if (code < table.size()) table[code] = glyph_of_name(name);
        });
    }
    out.program = std::make_shared<const std::vector<std::uint8_t>>(std::move(face));
    out.glyph_map = GlyphIdMapKind::Table;
    out.glyph_table = std::move(table);
}

// What the font and its descriptor say about a simple font's codes.
SimpleFontCodes simple_font_codes(const PdfDocument& document, const PdfDictionary& font, const PdfDictionary& descriptor) {
    SimpleFontCodes codes;
    const PdfObject* flags = resolved_entry(document.objects, descriptor, "Flags");
    const std::int64_t* bits = flags ? flags->as_integer() : nullptr;
    codes.symbolic = bits != nullptr && (*bits & 4) != 0;
    codes.nonsymbolic = bits != nullptr && (*bits & 32) != 0;
    const PdfObject* encoding = resolved_entry(document.objects, font, "Encoding");
    const PdfDictionary* dict = encoding ? encoding->as_dictionary() : nullptr;
    const PdfObject* base = dict ? resolved_entry(document.objects, *dict, "BaseEncoding") : encoding;
    const PdfName* base_name = base ? base->as_name() : nullptr;
    if (base_name != nullptr) codes.base = pdf_encoding_from_name(base_name->bytes);
    codes.has_encoding = dict != nullptr || codes.base.has_value();
    const PdfArray* differences = dict ? resolved_array_entry(document.objects, *dict, "Differences") : nullptr;
    if (differences != nullptr) {
        for_each_difference(document, *differences, [&](std::uint32_t code, std::string_view name) {
            if (code < codes.differences.size()) codes.differences[code] = std::string(name);
        });
    }
    return codes;
}

// A simple font's embedded Type 1 program, or its bare CFF program when that is name-keyed,
// drawn with its own outlines; an sfnt program through its cmap. Any other program (a CID-keyed
// or unreadable CFF) is left as it is.
void enter_simple_font_program(const PdfDocument& document, const PdfDictionary& font, const PdfDictionary& descriptor,
                               EmbeddedProgramKey key, PdfFontDrawing& out) {
    if (auto table = truetype_glyph_table(*out.program, simple_font_codes(document, font, descriptor))) {
        out.glyph_map = GlyphIdMapKind::Table;
        out.glyph_table = std::move(*table);
    } else if (key == EmbeddedProgramKey::FontFile) {
        auto type1 = fonts::cff_from_type1(*out.program);
        auto face = type1 ? fonts::opentype_from_bare_cff(type1->cff, type1->advances) : std::nullopt;
        if (face) enter_named_program(document, font, std::move(*face), type1->glyph_names, type1->encoding, out);
    } else if (key == EmbeddedProgramKey::FontFile3) {
        auto names = fonts::cff_glyph_names(*out.program);
        auto face = names ? fonts::opentype_from_bare_cff(*out.program) : std::nullopt;
        if (face) enter_named_program(document, font, std::move(*face), names->glyph_names, names->encoding, out);
    }
}

const PdfDictionary* font_descriptor(const PdfDocument& document, const PdfDictionary& font, bool composite) {
    const PdfDictionary* descendant = composite ? first_descendant(document, font) : &font;
    return descendant ? resolved_dictionary_entry(document.objects, *descendant, "FontDescriptor") : nullptr;
}

// The face name of the font's BaseFont; "Helvetica" when it is not a name.
PdfFontName base_font_name(const PdfDictionary& font) {
    const PdfObject* base_font = dictionary_get(font, "BaseFont");
    const PdfName* name = base_font ? base_font->as_name() : nullptr;
    return name ? parse_pdf_font_name(lossy_utf8(name->bytes)) : PdfFontName{"Helvetica"};
}

// The glyph list of the font's glyph names: ZapfDingbats names its glyphs by a list of its own.
GlyphNameList glyph_name_list(const PdfDictionary& font) {
    const auto standard = fonts::standard14_face_of(base_font_name(font).face);
    return standard && standard->name == "ZapfDingbats" ? GlyphNameList::Dingbats : GlyphNameList::Standard;
}

// The text the encoding gives a single-byte code, as one character; 0 for none or several.
char32_t encoded_character(const PdfTextFont& font, std::uint8_t code) {
    std::string text;
    append_simple_code_text(font, code, text);
    std::size_t at = 0;
    const DecodedCodePoint c = decode_utf8_lossy_at(text, at);
    return !text.empty() && c.length == text.size() ? c.code_point : 0;
}

// A Type3 font's widths are in its glyph space: the FontMatrix's horizontal scale takes them to
// text space. Without a usable matrix, the usual thousandth.
float type3_glyph_unit(const PdfDocument& document, const PdfDictionary& font) {
    const auto matrix = type3_font_matrix(document, font);
    return matrix && (*matrix)[0] != 0 ? std::fabs((*matrix)[0]) : 0.001f;
}

// The widths a Type3 font writes in its glyph space, its MissingWidth among them, in thousandths of
// text space; the default of a font without MissingWidth is in thousandths already.
void scale_to_thousandths(float glyph_unit, bool missing_width_given, PdfFontMetrics& metrics) {
    const float factor = glyph_unit * 1000;
    for (auto& entry : metrics.widths) entry.second *= factor;
    if (missing_width_given) metrics.default_width *= factor;
}

void load_metrics(const PdfDocument& document, const PdfDictionary& font, bool composite, PdfTextFont& out) {
    PdfFontMetrics& metrics = out.metrics;
    if (composite) {
        metrics.default_width = 1000;
        metrics.vertical = dictionary_name_is(font, "Encoding", "Identity-V") || (out.cid_cmap && out.cid_cmap->vertical);
        if (const PdfDictionary* descendant = first_descendant(document, font)) {
            if (auto dw = width_number(resolved_entry(document.objects, *descendant, "DW"))) metrics.default_width = *dw;
            if (const PdfArray* w = resolved_array_entry(document.objects, *descendant, "W")) read_cid_widths(document, *w, metrics.widths);
            if (const PdfArray* w2 = resolved_array_entry(document.objects, *descendant, "W2"); w2 && metrics.vertical)
                read_cid_vertical_metrics(document, *w2, metrics.vertical_glyphs);
            if (const PdfArray* dw2 = resolved_array_entry(document.objects, *descendant, "DW2"); dw2 && dw2->size() == 2) {
                const PdfObject* origin_value = resolve_or_null(document.objects, (*dw2)[0]);
                const PdfObject* advance_value = resolve_or_null(document.objects, (*dw2)[1]);
                const auto origin_y = origin_value ? pdf_operand_to_f32(*origin_value) : std::nullopt;
                const auto advance = advance_value ? pdf_operand_to_f32(*advance_value) : std::nullopt;
                if (origin_y && advance && std::isfinite(*origin_y) && std::isfinite(*advance)) {
                    metrics.vertical_origin_y = *origin_y;
                    metrics.vertical_advance = *advance;
                }
            }
        }
        return;
    }
    metrics.default_width = 500;
    const PdfDictionary* descriptor = font_descriptor(document, font, false);
    const auto missing = descriptor ? width_number(resolved_entry(document.objects, *descriptor, "MissingWidth")) : std::nullopt;
    if (missing) metrics.default_width = *missing;
    const PdfObject* first_char = resolved_entry(document.objects, font, "FirstChar");
    const std::uint32_t first = first_char ? code_number(*first_char).value_or(0) : 0;
    if (const PdfArray* widths = resolved_array_entry(document.objects, font, "Widths")) {
        store_width_run(document, *widths, first, metrics.widths);
        if (dictionary_name_is(font, "Subtype", "Type3"))
            scale_to_thousandths(type3_glyph_unit(document, font), missing.has_value(), metrics);
        return;
    }
    // A standard font may leave its widths out (ISO 32000-1 §9.6.2.2): those of the standard
    // face stand for them.
    const auto standard = fonts::standard14_face_of(base_font_name(font).face);
    const fonts::Standard14FaceWidths* builtin = standard ? fonts::standard14_face_widths(standard->name) : nullptr;
    if (builtin == nullptr || dictionary_name_is(font, "Subtype", "Type3")) return;
    for (std::uint16_t code = 0; code < 256; ++code) {
        const char32_t c = encoded_character(out, static_cast<std::uint8_t>(code));
        if (const auto advance = c ? fonts::standard14_advance(*builtin, c) : std::nullopt) metrics.widths[code] = *advance;
    }
}

// The glyph names of a face: its CFF charset, else its 'post' table.
std::vector<std::string> face_glyph_names(const fonts::SfntTableDirectory& dir, std::array<std::string, 256>* builtin) {
    if (const auto cff = fonts::find_sfnt_table(dir, fonts::make_tag("CFF "))) {
        if (auto names = fonts::cff_glyph_names(*cff)) {
            if (builtin != nullptr) *builtin = std::move(names->encoding);
            return std::move(names->glyph_names);
        }
    }
    return fonts::post_glyph_names(dir);
}

// The glyph names of a symbolic simple font's built-in encoding, by code: its embedded Type 1 or
// CFF program's own encoding (the implicit base of ISO 32000-1 Table 114), or for Symbol and
// ZapfDingbats without a program the installed face's, read as drawing finds its glyphs. None
// when the Encoding names a base encoding.
std::optional<std::array<std::string, 256>> symbolic_builtin_names(const PdfDocument& document, const PdfDictionary& font,
                                                                   PdfReadScope* scope) {
    if (dictionary_name_is(font, "Subtype", "Type3") || simple_font_codes(document, font, PdfDictionary{}).base)
        return std::nullopt;
    const PdfDictionary* descriptor = font_descriptor(document, font, false);
    const auto has = [&](std::string_view key) { return descriptor && dictionary_get(*descriptor, key) != nullptr; };
    if (has("FontFile2")) return std::nullopt;
    if (has("FontFile") || has("FontFile3")) {
        if (!simple_font_codes(document, font, *descriptor).symbolic) return std::nullopt;
        const EmbeddedProgram program = read_embedded_font_program(document, *descriptor, scope);
        if (!program.bytes) return std::nullopt;
        if (program.key == EmbeddedProgramKey::FontFile) {
            if (auto type1 = fonts::cff_from_type1(*program.bytes)) return std::move(type1->encoding);
        } else if (auto names = fonts::cff_glyph_names(*program.bytes)) {
            return std::move(names->encoding);
        }
        return std::nullopt;
    }
    const auto standard = fonts::standard14_face_of(base_font_name(font).face);
    const auto file = standard && standard->symbolic ? fonts::standard14_substitute_file(*standard) : std::nullopt;
    if (!file) return std::nullopt;
    std::array<std::string, 256> builtin;
    const std::vector<std::string> glyph_names = face_glyph_names(file->face_tables, &builtin);
    for (std::uint16_t code = 0; code < 256; ++code) {
        if (!builtin[code].empty()) continue;
        // Through the cmap where the CFF encoding is empty.
        const auto glyph = fonts::cmap_has_glyph(file->face_tables, code);
        if (glyph && *glyph < glyph_names.size()) builtin[code] = glyph_names[*glyph];
    }
    return builtin;
}

// Codes of a symbolic font not named by Differences read as the glyphs of its built-in encoding.
void read_symbolic_builtin_text(const PdfDocument& document, const PdfDictionary& font, GlyphNameList names,
                                PdfReadScope* scope, PdfTextFont& out) {
    const auto builtin = symbolic_builtin_names(document, font, scope);
    if (!builtin) return;
    for (std::uint16_t code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        if (out.differences.contains(byte)) continue;
        if (auto text = glyph_name_to_text((*builtin)[byte], names)) out.differences[byte] = std::move(*text);
    }
}

// An unembedded standard font drawn with its installed face (ISO 32000-1 §9.6.2.2): each code's
// glyph found through its Differences name, through the face's built-in encoding for Symbol
// and ZapfDingbats without a base encoding, else through its character in the base encoding;
// codes without a width take the face's advance.
void enter_standard_substitute(const PdfDocument& document, const PdfDictionary& font, PdfTextFont& out) {
    PdfFontDrawing& drawing = out.drawing;
    const auto standard = fonts::standard14_face_of(drawing.face_name);
    if (!standard || dictionary_name_is(font, "Subtype", "Type3")) return;
    const auto file = fonts::standard14_substitute_file(*standard);
    if (!file) return;
    const fonts::SfntTableDirectory& dir = file->face_tables;
    std::array<std::string, 256> builtin;
    const std::vector<std::string> glyph_names = face_glyph_names(dir, &builtin);
    std::unordered_map<std::string_view, std::uint16_t> by_name;
    for (std::size_t gid = glyph_names.size(); gid-- > 1;) {
        if (!glyph_names[gid].empty()) by_name.insert_or_assign(glyph_names[gid], static_cast<std::uint16_t>(gid));
    }
    const auto named = [&](std::string_view name) {
        const auto found = by_name.find(name);
        return found == by_name.end() ? std::uint16_t{0} : found->second;
    };
    const auto mapped = [&](char32_t c) { return c ? fonts::cmap_has_glyph(dir, c).value_or(0) : std::uint16_t{0}; };
    const SimpleFontCodes codes = simple_font_codes(document, font, PdfDictionary{});
    std::vector<std::uint16_t> table(256, 0);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(i);
        if (!codes.differences[code].empty()) {
            table[i] = named(codes.differences[code]);
        } else if (standard->symbolic && !codes.base) {
            // URW's symbol faces map their own codes in their cmap, where the CFF encoding is empty.
            table[i] = builtin[code].empty() ? mapped(code) : named(builtin[code]);
        }
        if (table[i] == 0) table[i] = mapped(encoded_character(out, code));
    }
    drawing.program = file->font_data;
    drawing.name = std::string(standard->name);
    drawing.glyph_map = GlyphIdMapKind::Table;
    drawing.glyph_table = std::move(table);
    drawing.standard_substitute = true;
}

// Whether a simple font leaves its Widths out, so that the advances of the face drawing it stand
// for them.
bool takes_face_widths(const PdfDocument& document, const PdfDictionary& font) {
    return !dictionary_name_is(font, "Subtype", "Type3") && !resolved_array_entry(document.objects, font, "Widths");
}

bool embeds_program(const PdfDocument& document, const PdfDictionary& font) {
    const PdfDictionary* descriptor = font_descriptor(document, font, false);
    return descriptor != nullptr && std::ranges::any_of(std::array{"FontFile", "FontFile2", "FontFile3"}, [&](const char* key) {
        return dictionary_get(*descriptor, key) != nullptr;
    });
}

// A simple font without Widths moves by the advances of the glyphs its face draws. An installed
// standard face gives only those the Differences rename or the standard widths lack: the faces
// keep the standard metrics.
void take_face_widths(const PdfDocument& document, const PdfDictionary& font, PdfTextFont& out) {
    const PdfFontDrawing& drawing = out.drawing;
    if (!drawing.program || drawing.glyph_map != GlyphIdMapKind::Table) return;
    const auto dir = fonts::parse_sfnt_face_tables(*drawing.program, 0);
    if (!dir.is_ok()) return;
    const fonts::HorizontalMetricsView advances = fonts::read_horizontal_metrics(dir.value());
    const float unit = 1000.0f / static_cast<float>(fonts::face_units_per_em(dir.value()));
    const std::optional<SimpleFontCodes> substituted =
        drawing.standard_substitute ? std::optional(simple_font_codes(document, font, PdfDictionary{})) : std::nullopt;
    for (std::uint16_t code = 0; code < 256; ++code) {
        const std::uint16_t glyph = code < drawing.glyph_table.size() ? drawing.glyph_table[code] : code;
        const auto advance = glyph ? advances.advance_width(glyph) : std::nullopt;
        if (advance && (!substituted || !substituted->differences[code].empty() || !out.metrics.widths.contains(code)))
            out.metrics.widths[code] = static_cast<float>(*advance) * unit;
    }
}

// The character of each glyph a name-keyed bare CFF program names; its glyph ids are the CIDs.
void read_cff_name_characters(const std::vector<std::uint8_t>& cff, PdfTextFont& out) {
    const auto names = fonts::cff_glyph_names(cff);
    if (!names) return;
    for (std::size_t glyph = 1; glyph < std::min<std::size_t>(names->glyph_names.size(), 0x10000); ++glyph) {
        const auto text = glyph_name_to_text(names->glyph_names[glyph]);
        if (!text || text->empty()) continue;
        const DecodedCodePoint c = decode_utf8_lossy_at(*text, 0);
        if (c.length == text->size()) out.glyph_characters.try_emplace(static_cast<std::uint16_t>(glyph), c.code_point);
    }
}

// Each glyph's first character in the program's first Unicode cmap subtable: of the TrueType
// program of a CIDFontType2 font, or the OpenType one of a CIDFontType0 font; a CIDFontType0
// font's bare CFF program by its glyph names.
void read_glyph_characters(const PdfDocument& document, const PdfDictionary& font, PdfReadScope* scope,
                           PdfTextFont& out) {
    const PdfDictionary* descendant = first_descendant(document, font);
    if (descendant == nullptr) return;
    const bool truetype = dictionary_name_is(*descendant, "Subtype", "CIDFontType2");
    if (!truetype && !dictionary_name_is(*descendant, "Subtype", "CIDFontType0")) return;
    const PdfDictionary* descriptor = font_descriptor(document, font, true);
    if (descriptor == nullptr) return;
    const EmbeddedProgram program = read_embedded_font_program(document, *descriptor, scope);
    const EmbeddedProgramKey key = truetype ? EmbeddedProgramKey::FontFile2 : EmbeddedProgramKey::FontFile3;
    if (!program.bytes || program.key != key) return;
    auto dir = fonts::parse_sfnt_face_tables(*program.bytes, 0);
    if (dir.is_err()) {
        if (!truetype) read_cff_name_characters(*program.bytes, out);
        return;
    }
    for (const fonts::CmapSubtable& sub : fonts::parse_cmap_subtables(dir.value())) {
        if (!fonts::is_unicode_cmap_subtable(sub)) continue;
        std::uint32_t budget = fonts::kCodePointEnd;  // ranges may overlap; read at most this many
        for (const auto& [first, last] : fonts::cmap_code_ranges(sub.data)) {
            if (first > last || last >= fonts::kCodePointEnd || last - first >= budget) break;
            budget -= last - first + 1;
            const std::vector<std::uint16_t> glyphs = fonts::cmap_lookup_glyphs(sub.data, first, last - first + 1);
            for (std::uint32_t i = 0; i < glyphs.size(); ++i) {
                if (glyphs[i] != 0) out.glyph_characters.try_emplace(glyphs[i], static_cast<char32_t>(first + i));
            }
        }
        break;
    }
    if (!truetype) {
        // CIDs are glyph ids unless the CFF program is CID-keyed.
        if (auto by_cid = fonts::cff_glyph_ids_by_cid(dir.value())) out.cid_glyphs = std::move(*by_cid);
        return;
    }
    PdfFontDrawing map;
    read_cid_to_gid_map(document, descendant, map, scope);
    out.cid_glyphs = std::move(map.glyph_table);
}

void load_drawing(const PdfDocument& document, const PdfDictionary& font, bool composite, PdfReadScope* scope,
                  PdfTextFont& text) {
    PdfFontDrawing& out = text.drawing;
    PdfFontName parsed = base_font_name(font);
    out.face_name = std::move(parsed.face);
    out.bold_strength = parsed.bold_strength;
    out.own_type3_alias = parsed.own_type3_alias;
    out.name = out.face_name;
    const PdfDictionary* descriptor = font_descriptor(document, font, composite);
    if (descriptor != nullptr) {
        EmbeddedProgram program = read_embedded_font_program(document, *descriptor, scope);
        out.program = std::move(program.bytes);
        if (out.program && program.id)
            out.name += "+" + std::to_string(program.id->number) + "-" + std::to_string(program.id->generation);
        if (out.program && !composite) enter_simple_font_program(document, font, *descriptor, program.key, out);
    }
    if (composite) {
        const PdfDictionary* descendant = first_descendant(document, font);
        out.cid_font_type0 = descendant != nullptr && dictionary_name_is(*descendant, "Subtype", "CIDFontType0");
        read_cid_to_gid_map(document, descendant, out, scope);
        return;
    }
    if (dictionary_name_is(font, "Subtype", "Type3")) {
        read_type3_glyph_table(document, font, out);
        if (!out.own_type3_alias) read_type3_procedures(document, font, out);
    }
    if (!out.program) enter_standard_substitute(document, font, text);
}

// ToUnicode's text of the code: its entry of the code's length; without a CMap to give lengths,
// else of one byte, else of two.
std::optional<std::string> to_unicode_text(const PdfTextFont& font, const CharacterCode& code) {
    if (font.cid_cmap) return font.to_unicode.lookup(code.length, code.code);
    for (const std::uint8_t length : {code.length, std::uint8_t{1}, std::uint8_t{2}}) {
        if (auto text = font.to_unicode.lookup(length, code.code)) return text;
    }
    return std::nullopt;
}

// The single-byte code 32 (a byte 32 inside a longer code is not one), a single-byte code whose
// Differences name is a space, or a code whose ToUnicode text is one space.
bool code_is_space(const PdfTextFont& font, const CharacterCode& code) {
    if (code.length == 1) {
        if (code.code == 32) return true;
        const auto found = font.differences.find(static_cast<std::uint8_t>(code.code));
        if (found != font.differences.end() && found->second == " ") return true;
    }
    const auto text = to_unicode_text(font, code);
    return text && *text == " ";
}

// Every code the test above holds for, found from the few that can pass it. Without a CMap
// every code has the font's one length.
std::vector<std::pair<std::uint8_t, std::uint32_t>> space_codes(const PdfTextFont& font) {
    const std::uint8_t own_length = font.two_byte_codes ? 2 : 1;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> candidates;
    const auto add = [&](std::uint8_t length, std::uint32_t code) {
        if (font.cid_cmap) {
            candidates.emplace_back(length, code);
        } else if (length <= 2 && code <= 0xFFFF) {
            candidates.emplace_back(own_length, code);
        }
    };
    add(1, 32);
    for (const auto& [code, text] : font.differences) add(1, code);
    for (const auto& [length, code] : font.to_unicode.codes_giving_unit(u' ')) add(length, code);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::erase_if(candidates, [&](const std::pair<std::uint8_t, std::uint32_t>& candidate) {
        return !code_is_space(font, {candidate.second, candidate.first, 0});
    });
    return candidates;
}

}  // namespace

PdfResult<PdfTextFont> load_pdf_text_font(const PdfDocument& document, const PdfObject& font, PdfReadScope* scope,
                                          PdfFontLoad load) {
    const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, font));
    const PdfDictionary* dict = resolved->as_dictionary();
    PdfTextFont out;
    if (dict == nullptr) return out;
    out.to_unicode = read_to_unicode(document, *dict, scope);
    const bool composite = dictionary_name_is(*dict, "Subtype", "Type0");
    if (composite) {
        out.cid_cmap = read_embedded_cmap(document, *dict, scope);
        out.two_byte_codes = !out.cid_cmap && composite_two_byte_codes(document, *dict, out.to_unicode);
        if (out.to_unicode.empty()) read_glyph_characters(document, *dict, scope, out);
    } else {
        const GlyphNameList names = glyph_name_list(*dict);
        read_simple_encoding(document, *dict, names, out);
        read_symbolic_builtin_text(document, *dict, names, scope, out);
    }
    load_metrics(document, *dict, composite, out);
    out.metrics.space_codes = space_codes(out);
    const bool face_widths = !composite && takes_face_widths(document, *dict);
    if (load == PdfFontLoad::Drawing || (face_widths && embeds_program(document, *dict))) {
        load_drawing(document, *dict, composite, scope, out);
        if (face_widths) take_face_widths(document, *dict, out);
    }
    return out;
}

float code_width(const PdfFontMetrics& metrics, std::uint16_t cid) {
    const auto found = metrics.widths.find(cid);
    return found != metrics.widths.end() ? found->second : metrics.default_width;
}

VerticalGlyphMetrics vertical_glyph_metrics(const PdfFontMetrics& metrics, std::uint16_t cid) {
    const auto found = metrics.vertical_glyphs.find(cid);
    if (found != metrics.vertical_glyphs.end()) return found->second;
    return {metrics.vertical_advance, std::max(code_width(metrics, cid), 0.0f) / 2, metrics.vertical_origin_y};
}

bool is_space_code(const PdfFontMetrics& metrics, const CharacterCode& code) {
    return std::binary_search(metrics.space_codes.begin(), metrics.space_codes.end(), std::pair{code.length, code.code});
}

std::optional<std::vector<CharacterCode>> split_character_codes(std::string_view bytes, const PdfTextFont& font) {
    if (font.cid_cmap) return font.cid_cmap->split(bytes);
    std::vector<CharacterCode> codes;
    if (!font.two_byte_codes) {
        codes.reserve(bytes.size());
        for (const char byte : bytes) {
            const auto code = static_cast<std::uint8_t>(byte);
            codes.push_back({code, 1, code});
        }
        return codes;
    }
    if (bytes.size() < 2) return std::nullopt;
    codes.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto code = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) << 8 |
                                                     static_cast<std::uint8_t>(bytes[i + 1]));
        codes.push_back({code, 2, code});
    }
    return codes;
}

std::string character_code_text(const PdfTextFont& font, const CharacterCode& code) {
    if (auto text = to_unicode_text(font, code)) return std::move(*text);
    std::string out;
    if (font.two_byte_codes || font.cid_cmap) {
        append_composite_code_text(font, code, out);
    } else {
        append_simple_code_text(font, static_cast<std::uint8_t>(code.code), out);
    }
    return out;
}

PdfResult<PdfTextFonts> load_pdf_text_resources(const PdfDocument& document, const PdfObject& resources,
                                                PdfReadScope* scope) {
    const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, resources));
    const PdfDictionary* dict = resolved->as_dictionary();
    PdfTextFonts fonts;
    if (dict == nullptr) return fonts;
    if (const PdfDictionary* font_dict = TRY(resolve_category(document, *dict, "Font"))) {
        for (const auto& [name, font] : *font_dict) {
            fonts.insert_or_assign(lossy_utf8(name), TRY(load_pdf_text_font(document, font, scope)));
        }
    }
    TRY(resolve_category(document, *dict, "XObject"));
    TRY(resolve_category(document, *dict, "ColorSpace"));
    if (const PdfDictionary* states = TRY(resolve_category(document, *dict, "ExtGState"))) {
        for (const auto& [name, state] : *states) TRY(pdf_resolve_reference(document.objects, state));
    }
    return fonts;
}

PdfResult<PdfTextFonts> pdf_page_text_fonts(const PdfDocument& document, PdfObjectId page, PdfReadScope* scope) {
    auto resources = pdf_page_inherited_resources(document.objects, page);
    if (resources.is_err()) return PdfTextFonts{};
    return load_pdf_text_resources(document, *resources.value(), scope);
}

std::optional<std::string> text_operand_unicode(const PdfObject& operand, const PdfTextFont* font) {
    const PdfString* string = operand.as_string();
    if (string != nullptr && font != nullptr) {
        if (font->cid_cmap) {
            std::string out;
            for (const CharacterCode& code : font->cid_cmap->split(string->bytes)) out += character_code_text(*font, code);
            return out;
        }
        if (!font->to_unicode.empty()) {
            if (string->bytes.empty()) return std::string();
            if (auto text = to_unicode_text(font->to_unicode, string->bytes)) return text;
        }
        if (!font->two_byte_codes) return simple_font_text(*font, string->bytes);
        if (!font->glyph_characters.empty()) {
            std::string out;
            for (const CharacterCode& code : split_character_codes(string->bytes, *font).value_or(std::vector<CharacterCode>{}))
                append_composite_code_text(*font, code, out);
            return out;
        }
    }
    auto decoded = pdf_decode_text_string(operand);
    if (decoded.is_ok()) return std::move(decoded).value();
    if (string != nullptr) return lossy_utf8(string->bytes);
    return std::nullopt;
}

void show_text_array_text(const PdfObject& element, const PdfTextFont* font, std::string& out) {
    if (const auto* integer = element.as_integer()) {
        if (*integer < -100) out += ' ';
    } else if (const auto* real = element.as_real()) {
        if (*real < -100.0f) out += ' ';
    } else if (element.as_string() != nullptr) {
        if (auto text = text_operand_unicode(element, font)) out += *text;
    } else if (const PdfArray* array = element.as_array()) {
        for (const PdfObject& item : *array) show_text_array_text(item, font, out);
    }
}

}  // namespace qm::pdfread
