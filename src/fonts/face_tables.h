#pragma once
// The tables of a face that text code reads on every run (directory, cmap subtables, advances,
// layout tables with what shaping reads of them per glyph). A registered face parses them once, beside its bytes (FaceData::tables).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "fonts/cmap.h"
#include "fonts/glyph_source_texts.h"
#include "fonts/layout_index.h"
#include "fonts/sfnt.h"
#include "fonts/space_lookups.h"

namespace qm::fonts {

// Views into the font bytes: valid while those bytes are alive and unchanged.
struct FaceTables {
    SfntTableDirectory dir;
    FaceCmap cmap;
    HorizontalMetricsView metrics;
    std::optional<Bytes> gsub;
    std::optional<Bytes> gpos;
    LayoutTableIndex gsub_index;
    LayoutTableIndex gpos_index;
    GdefTable gdef;  // empty bytes without a GDEF table
    std::uint16_t units_per_em = 1000;
    // What `glyph` answers for each ASCII character (0: nothing), read once with the cmap: every
    // character of every shaped run asks.
    std::array<std::uint16_t, 128> ascii_glyphs{};

    // The glyph of a Unicode cmap subtable, or nothing (glyph 0 never maps).
    [[nodiscard]] std::optional<std::uint16_t> glyph(std::uint32_t code_point) const {
        if (code_point < ascii_glyphs.size()) {
            const std::uint16_t glyph = ascii_glyphs[code_point];
            return glyph == 0 ? std::nullopt : std::optional<std::uint16_t>(glyph);
        }
        return face_cmap_unicode_glyph(cmap, dir.font_data, code_point);
    }
    [[nodiscard]] std::uint16_t glyph_or_zero(std::uint32_t code_point) const { return glyph(code_point).value_or(0); }
    // The horizontal advance, 0 when the tables cannot give one.
    [[nodiscard]] std::int32_t advance(std::uint16_t glyph_id) const {
        return metrics.advance_width(glyph_id).value_or(0);
    }
    // The characters each glyph stands for, made on first use (most runs never ask).
    [[nodiscard]] const GlyphSourceTexts& source_texts() const;

    // Whether no lookup of the features for the script, nor a kerning pair, can match or skip the
    // space glyph, so that a line shapes as its space-separated words; worked out once per script.
    [[nodiscard]] bool space_isolated(Tag script, const ShapingFeatures& features) const {
        return space_isolation->get(*this, script, features);
    }

    std::shared_ptr<const LazyGlyphSourceTexts> lazy_source_texts = std::make_shared<const LazyGlyphSourceTexts>();
    std::shared_ptr<const SpaceIsolation> space_isolation = std::make_shared<const SpaceIsolation>();
};

// The tables of face 0 of the bytes, or nothing when they cannot be parsed.
[[nodiscard]] std::optional<FaceTables> read_face_tables(Bytes font_data);

}  // namespace qm::fonts
