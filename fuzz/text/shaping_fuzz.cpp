// Any bytes as (text, font): shaping with the face's GSUB/GPOS/GDEF, and the same bytes read
// directly as a GSUB, a GPOS and a GDEF table over the text's records. A run or nothing, never a
// crash, a hang or a panic.
//
// Input: a big-endian u16 text length, that many bytes of UTF-8 text, then the font bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fonts/face_tables.h"
#include "fonts/font_text.h"
#include "text/gpos.h"
#include "text/gsub.h"
#include "text/shaper.h"

namespace {

constexpr std::size_t kMaxTextBytes = 512;

qm::text::GlyphRecords records_of(std::string_view text) {
    qm::text::GlyphRecords records;
    qm::fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t) {
        qm::text::GlyphRecord r;
        r.codepoint = c;
        r.cluster = static_cast<std::uint32_t>(at);
        r.glyph_id = static_cast<std::uint16_t>(c);
        r.x_advance = 500;
        records.push_back(r);
    });
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::text;
    if (size < 2) return 0;
    const std::size_t text_length = std::min<std::size_t>((std::size_t{data[0]} << 8 | data[1]) % (kMaxTextBytes + 1), size - 2);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), text_length);
    const Bytes font(data + 2 + text_length, size - 2 - text_length);
    if (const auto face = qm::fonts::read_face_tables(font)) (void)shape_text_run(*face, text);

    const GdefTable gdef(font, 0xFFFF);
    const qm::fonts::LayoutTableIndex gsub_index(font, qm::fonts::LayoutTableKind::Substitution);
    const qm::fonts::LayoutTableIndex gpos_index(font, qm::fonts::LayoutTableKind::Positioning);
    const FeatureTags script_tags = feature_tags({"latn", "arab", "dev2", "DFLT"});
    const std::span<const Tag> scripts = script_tags.span();
    const auto features = feature_tags({"ccmp", "liga", "calt", "init", "kern", "mark", "mkmk", "curs"});
    for (const Tag& script : scripts) {
        GlyphRecords records = records_of(text);
        SubstitutionBudget budget = substitution_budget(records.size());
        GsubContext gsub{TableReader(font), gdef, gsub_index, &budget};
        (void)apply_gsub_features(gsub, script, features, records);
        (void)apply_fraction_features(gsub, script, records);
        const GposContext gpos{TableReader(font), gdef, gpos_index, script == scripts[1]};
        (void)apply_gpos_features(gpos, script, features, records);
    }
    return 0;
}
