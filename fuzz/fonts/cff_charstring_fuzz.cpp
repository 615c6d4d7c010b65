// Any bytes as Type 2 charstrings: the first byte picks CFF or CFF2, the rest splits at the
// marker FF 00 FF into the glyph's charstring and its subroutines. The same bytes are also read
// as a CFF table, a DICT and an INDEX.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fonts/cff.h"
#include "fonts/charstring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::fonts;
    if (size == 0) return 0;
    const bool cff2 = data[0] & 1;
    const Bytes body(data + 1, size - 1);
    std::vector<Bytes> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 3 <= body.size(); ++i) {
        if (body[i] == 0xFF && body[i + 1] == 0x00 && body[i + 2] == 0xFF) {
            pieces.push_back(body.subspan(start, i - start));
            start = i + 3;
            i += 2;
        }
    }
    pieces.push_back(body.subspan(start));
    CffIndex glyphs, subrs;
    glyphs.objects.push_back(pieces[0]);
    glyphs.objects.push_back(pieces.back());
    for (std::size_t i = 1; i < pieces.size(); ++i) subrs.objects.push_back(pieces[i]);

    std::vector<GlyphOutlineSegment> out;
    if (cff2) {
        Cff2Table table;
        table.charstrings = glyphs;
        table.global_subrs = subrs;
        table.local_subrs.push_back(subrs);
        table.variation_store = Cff2VariationStore{{1.0f, 0.5f}, {{0}, {0, 1}}};
        (void)cff2_glyph_outline(table, 0, out);
        GlyphPathSink sink;
        (void)cff2_glyph_outline_scaled(table, 0, sink);
    } else {
        CffTable table;
        table.charstrings = glyphs;
        table.global_subrs = subrs;
        table.local_subrs.push_back(subrs);
        table.charset = {0, 34, 35};
        (void)cff_glyph_outline(table, 0, out);
        GlyphPathSink sink;
        (void)cff_glyph_outline_scaled(table, 0, sink);
    }
    (void)read_cff_dict(body);
    (void)read_cff_index(body, 0, cff2 ? 4 : 2);
    (void)read_cff_charset(body, 3, 16);
    (void)read_cff_fdselect(body, 0, 16, 2);
    (void)read_cff2_variation_store(body, 0);
    return 0;
}
