// The font objects written when a document is finished (ISO 32000-1 §9.6-9.10): standard
// fonts, embedded simple and composite fonts with their subset programs, descriptors, widths
// and ToUnicode maps, and the Type3 fonts of glyph runs.

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/parallel.h"
#include "fonts/glyph_query.h"
#include "fonts/subset.h"
#include "pdf/cmaps.h"
#include "pdf/font_names.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_format.h"
#include "pdf/type3_glyph.h"

namespace qm::pdf {

namespace {

constexpr std::string_view kType3FontMatrix = "/FontMatrix [0.001 0 0 -0.001 0 0]";

std::string format_simple_font_dict(const fonts::FontFaceEntry& face, std::uint32_t descriptor,
                                    std::string_view base_font) {
    const fonts::FaceWidthTable& t = face.width_table();
    std::vector<std::string> widths;
    widths.reserve(t.widths.size());
    for (std::uint16_t width : t.widths) widths.push_back(std::to_string(width));
    return "<< /Type /Font /Subtype /" + std::string(face.metrics.is_cff ? "Type1" : "TrueType") + " /BaseFont /" +
           std::string(base_font) + " /FirstChar " + std::to_string(t.first_char) + " /LastChar " +
           std::to_string(t.last_char) + " /Widths [" + join_with_spaces(widths) + "] /FontDescriptor " +
           std::to_string(descriptor) + " 0 R" + (t.has_symbol_cmap ? "" : " /Encoding /WinAnsiEncoding") + " >>";
}

std::string font_descriptor(const fonts::FontFaceEntry& face, std::string_view base_font, std::uint32_t program) {
    const fonts::FontMetrics& m = face.metrics;
    const fonts::FaceWidthTable& t = face.width_table();
    const int flags = (t.has_symbol_cmap ? 4 : 32) + (m.is_fixed_pitch ? 1 : 0);
    return "<< /Type /FontDescriptor /FontName /" + std::string(base_font) + " /Flags " + std::to_string(flags) +
           " /FontBBox [" + std::to_string(m.bbox[0]) + " " + std::to_string(m.bbox[1]) + " " +
           std::to_string(m.bbox[2]) + " " + std::to_string(m.bbox[3]) + "] /ItalicAngle " +
           std::to_string(m.italic_angle) + " /Ascent " + std::to_string(m.ascender) + " /Descent " +
           std::to_string(m.descender) + " /CapHeight " + std::to_string(m.cap_height) + " /StemV " +
           std::to_string(m.stem_v) + " /MissingWidth " + std::to_string(t.default_width) + " /" +
           (m.is_cff ? "FontFile3 " : "FontFile2 ") + std::to_string(program) + " 0 R >>";
}

// The glyph count of a subset TrueType program: maxp numGlyphs.
std::optional<std::uint32_t> maxp_glyph_count(std::span<const std::uint8_t> program) {
    auto dir = fonts::parse_sfnt_face_tables(program, 0);
    if (!dir) return std::nullopt;
    auto maxp = fonts::find_sfnt_table(*dir, fonts::make_tag("maxp"));
    if (!maxp || maxp->size() < 6) return std::nullopt;
    return static_cast<std::uint32_t>(((*maxp)[4] << 8) | (*maxp)[5]);
}

std::string cid_set(std::uint32_t glyphs) {
    std::string bytes((glyphs + 7) / 8, '\xFF');
    if (glyphs % 8 != 0) bytes.back() = static_cast<char>(0xFF << (8 - glyphs % 8));
    return bytes;
}

// The glyphs an embedded font's program keeps: a composite font the glyphs of its text, or a
// space when it has none; a simple font those of its width table.
std::set<std::uint16_t> program_glyphs(const fonts::FontRegistry& registry, const fonts::FontFaceEntry& face,
                                       FontResource& font) {
    std::set<std::uint16_t> glyphs;
    if (font.kind == FontKind::Composite) {
        if (font.glyph_texts.empty()) {
            const std::uint16_t space = fonts::font_glyph_id_for_char(registry, font.canonical_name, ' ');
            if (space != 0) font.glyph_texts.emplace(space, " ");
        }
        for (const auto& [glyph, text] : font.glyph_texts) glyphs.insert(glyph);
    } else {
        for (std::uint16_t glyph : face.width_table().glyph_ids)
            if (glyph != 0) glyphs.insert(glyph);
    }
    return glyphs;
}

std::shared_ptr<const fonts::TrueTypeSubset> truetype_subset(const fonts::FontRegistry& registry,
                                                             const FontResource& font,
                                                             const std::set<std::uint16_t>& glyphs) {
    return fonts::subset_registered_font(registry, font.canonical_name, glyphs);
}

std::shared_ptr<const fonts::CffSubset> cff_subset(const fonts::FontRegistry& registry, const FontResource& font,
                                                   const std::set<std::uint16_t>& glyphs) {
    return font.kind == FontKind::Composite ? fonts::subset_registered_cff_font(registry, font.canonical_name, glyphs)
                                            : nullptr;
}

// The subsets of the embedded fonts made on worker threads, one font a worker, into the
// registry's subset cache, where writing the fonts in order finds them: subsetting and
// compressing the programs one after another was the longest step of finishing a document.
// What the cache lets go is made again when written.
void subset_embedded_fonts(const fonts::FontRegistry& registry, std::map<std::string, FontResource>& fonts_by_name) {
    struct Job {
        const FontResource* font;
        std::set<std::uint16_t> glyphs;
    };
    std::vector<Job> jobs;
    for (auto& [key, font] : fonts_by_name) {
        if (font.kind == FontKind::Standard) continue;
        const fonts::FontFaceEntry* face = fonts::font_registry_lookup(registry, font.canonical_name);
        if (face == nullptr || face->font_data().empty()) continue;
        jobs.push_back({&font, program_glyphs(registry, *face, font)});
    }
    if (jobs.size() < 2) return;
    (void)parallel_map(std::span<const Job>(jobs), [&registry](std::uint32_t, const Job& job) {
        if (!truetype_subset(registry, *job.font, job.glyphs)) (void)cff_subset(registry, *job.font, job.glyphs);
        return Unit{};
    });
}

}  // namespace

WriterResult<Unit> PdfDocumentWriter::write_font_objects() {
    if (font_registry_) subset_embedded_fonts(*font_registry_, fonts_by_name_);
    for (auto& [key, font] : fonts_by_name_) {
        if (font.kind == FontKind::Standard) {
            const std::optional<std::string_view> standard = standard14_base_font_name(font.canonical_name);
            const std::string base = standard ? std::string(*standard) : postscript_font_name(font.canonical_name);
            TRY(write_object(font.first_object,
                             "<< /Type /Font /Subtype /Type1 /BaseFont /" + base + " /Encoding /WinAnsiEncoding >>"));
        } else if (font_registry_) {
            TRY(write_embedded_font(*font_registry_, font));
        }
    }
    if (!font_registry_) return Unit{};
    for (auto& [key, type3] : type3_fonts_) {
        std::map<std::uint16_t, std::string> texts;
        if (auto it = fonts_by_name_.find(key.font_key); it != fonts_by_name_.end()) texts = it->second.glyph_texts;
        std::vector<std::pair<std::uint16_t, Type3GlyphProcedure>> procedures;
        for (std::uint16_t glyph : type3.glyphs)
            if (auto outline = fonts::font_glyph_outline(*font_registry_, type3.family, glyph))
                procedures.emplace_back(glyph, write_type3_glyph_procedure(*outline, key.stroke_ratio));
        if (procedures.empty()) {
            TRY(write_object(type3.object, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] " +
                                               std::string(kType3FontMatrix) +
                                               " /CharProcs << >> /Encoding << /Type /Encoding /Differences [] >> "
                                               "/FirstChar 0 /LastChar 0 /Widths [0] /Resources << >> >>"));
            continue;
        }
        const std::uint32_t first = reserve_object_numbers(saturating_u32(procedures.size() + 1));
        TRY(write_raw_stream_object(first, "", "0 0 d0\n"));
        std::vector<std::string> char_procs{"/.notdef " + std::to_string(first) + " 0 R"};
        std::vector<std::string> differences;
        std::map<std::uint8_t, float> widths;
        std::map<std::uint8_t, std::string> code_texts;
        float left = NAN, bottom = NAN, right = NAN, top = NAN;
        for (std::size_t i = 0; i < procedures.size(); ++i) {
            const auto& [glyph, procedure] = procedures[i];
            const std::uint32_t number = first + 1 + static_cast<std::uint32_t>(i);
            TRY(write_raw_stream_object(number, "", procedure.text));
            const std::string name = "g" + hex_digits(glyph, 4);
            const auto code = static_cast<std::uint8_t>(glyph % 256);
            char_procs.push_back("/" + name + " " + std::to_string(number) + " 0 R");
            differences.push_back(std::to_string(code) + " /" + name);
            widths[code] = procedure.advance;
            if (auto text = texts.find(glyph); text != texts.end() && !text->second.empty())
                code_texts.emplace(code, text->second);
            left = nan_min(left, procedure.box[0]);
            bottom = nan_min(bottom, procedure.box[1]);
            right = nan_max(right, procedure.box[2]);
            top = nan_max(top, procedure.box[3]);
        }
        const std::uint8_t first_char = widths.begin()->first, last_char = widths.rbegin()->first;
        std::vector<std::string> width_texts;
        for (unsigned code = first_char; code <= last_char; ++code) {
            auto it = widths.find(static_cast<std::uint8_t>(code));
            width_texts.push_back(format_pdf_real_f32(it == widths.end() ? 0.0f : it->second));
        }
        std::string to_unicode;
        if (!code_texts.empty()) {
            const std::uint32_t cmap = next_object_number();
            TRY(write_raw_stream_object(cmap, "", write_type3_tounicode_cmap(code_texts)));
            to_unicode = " /ToUnicode " + std::to_string(cmap) + " 0 R";
        }
        const std::string base =
            postscript_font_name(type3.family) + "-T3-" + hex_digits(key.block, 2) + "-B" + std::to_string(key.stroke_ratio);
        TRY(write_object(type3.object,
                         "<< /Type /Font /Subtype /Type3 /BaseFont /" + base + " /FontBBox [" +
                             format_pdf_real_f32(left) + " " + format_pdf_real_f32(bottom) + " " +
                             format_pdf_real_f32(right) + " " + format_pdf_real_f32(top) + "] " +
                             std::string(kType3FontMatrix) + " /CharProcs << " + join_with_spaces(char_procs) +
                             " >> /Encoding << /Type /Encoding /Differences [" + join_with_spaces(differences) +
                             "] >> /FirstChar " + std::to_string(first_char) + " /LastChar " +
                             std::to_string(last_char) + " /Widths [" + join_with_spaces(width_texts) + "] /Resources << >>" +
                             to_unicode + " >>"));
    }
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::write_embedded_font(const fonts::FontRegistry& registry, FontResource& font) {
    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(registry, font.canonical_name);
    if (face == nullptr)
        return make_err(WriterIoError{WriterIoErrorKind::NotFound, "font not found in registry: " + font.canonical_name});
    // A face file changed or removed after registration has no bytes left to embed.
    if (face->font_data().empty())
        return make_err(WriterIoError{WriterIoErrorKind::NotFound,
                                      "font file changed since it was registered: " + face->source_label});
    const bool composite = font.kind == FontKind::Composite;
    const std::set<std::uint16_t> glyphs = program_glyphs(registry, *face, font);
    std::span<const std::uint8_t> program = face->font_data();
    std::optional<std::span<const std::uint8_t>> compressed;
    std::optional<fonts::SubsetTag> tag;
    std::optional<std::uint32_t> subset_glyphs;
    std::shared_ptr<const fonts::TrueTypeSubset> truetype = truetype_subset(registry, font, glyphs);
    std::shared_ptr<const fonts::CffSubset> cff = truetype ? nullptr : cff_subset(registry, font, glyphs);
    if (truetype) {
        program = truetype->font_data;
        if (truetype->compressed_data) compressed = *truetype->compressed_data;
        tag = truetype->tag;
        subset_glyphs = truetype->glyph_count;
    } else if (cff) {
        program = cff->font_data;
        if (cff->compressed_data) compressed = *cff->compressed_data;
        tag = cff->tag;
        subset_glyphs = cff->glyph_count;
    }
    const bool subset = truetype || cff;
    const std::string base = subset_font_name(face->face_name, tag);
    std::string descriptor = font_descriptor(*face, base, font.first_object);
    if (composite && subset && writes_cid_set(options_.pdf_profile)) {
        const std::optional<std::uint32_t> count = cff ? std::optional<std::uint32_t>(cff->glyph_count)
                                                       : maxp_glyph_count(program);
        if (!count || *count == 0)
            return make_err(WriterIoError::invalid_data("PDF/A-1 subset font has no readable CID namespace"));
        const std::uint32_t cid_set_object = next_object_number();
        TRY(write_raw_stream_object(cid_set_object, "", cid_set(*count)));
        descriptor.insert(descriptor.size() - 2, "/CIDSet " + std::to_string(cid_set_object) + " 0 R ");
    }
    TRY(write_font_file_stream(font.first_object, program, compressed, face->metrics.is_cff,
                               saturating_u32(face->font_data().size()), subset, subset_glyphs.value_or(0)));
    TRY(write_object(font.first_object + 1, descriptor));
    if (!composite) return write_object(font.first_object + 2, format_simple_font_dict(*face, font.first_object + 1, base));

    std::vector<std::string> widths;
    for (std::uint16_t glyph : glyphs) {
        const std::optional<fonts::GlyphAdvance> advance = fonts::font_glyph_advance(registry, font.canonical_name, glyph);
        // A zero advance (a combining mark) is written as such: the shaped text positions its
        // glyphs by the face's own advances.
        std::string width;
        if (advance) {
            const std::uint64_t units = advance->units_per_em == 0 ? 1 : advance->units_per_em;
            width = format_fixed_decimal(
                static_cast<std::int64_t>((std::uint64_t{advance->advance} * 100000000 + units / 2) / units), 5);
        } else {
            width = std::to_string(face->width_table().default_width);
        }
        std::uint16_t cid = glyph;
        if (cff)
            if (auto mapped = cff->glyph_map.find(glyph); mapped != cff->glyph_map.end()) cid = mapped->second;
        widths.push_back(std::to_string(cid) + " [" + width + "]");
    }
    const std::string w = widths.empty() ? "" : "/W [" + join_with_spaces(widths) + "]";
    std::string encoding = "/Identity-H";
    std::string subtype = "CIDFontType2";
    std::string extra = "/CIDToGIDMap /Identity";
    if (face->metrics.is_cff) {
        subtype = "CIDFontType0";
        extra.clear();
        if (cff) {
            const std::uint32_t cmap = next_object_number();
            TRY(write_raw_stream_object(cmap, "", write_cff_subset_cmap(cff->glyph_map)));
            encoding = std::to_string(cmap) + " 0 R";
        }
    }
    TRY(write_object(font.first_object + 2,
                     "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + base +
                         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                         std::to_string(font.first_object + 1) + " 0 R " + w + " " + extra + " >>"));
    TRY(write_raw_stream_object(font.first_object + 3, "", write_identity_tounicode_cmap(font.glyph_texts)));
    return write_object(font.first_object + 4, "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding " +
                                                   encoding + " /DescendantFonts [" +
                                                   std::to_string(font.first_object + 2) + " 0 R] /ToUnicode " +
                                                   std::to_string(font.first_object + 3) + " 0 R >>");
}

}  // namespace qm::pdf
