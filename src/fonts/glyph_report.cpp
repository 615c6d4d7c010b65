#include "fonts/glyph_report.h"

#include <limits>

#include "fonts/cmap.h"
#include "fonts/font_text.h"
#include "fonts/glyph_query.h"

namespace qm::fonts {

void collect_missing_glyphs(const SharedName& primary, const std::vector<SharedName>& fallbacks,
                            const FontRegistry& registry, std::string_view text, GlyphReport& report) {
    std::vector<const std::string*> kept;
    auto consider = [&](const SharedName& name) {
        if (name && font_registry_lookup(registry, *name)) kept.push_back(name.get());
    };
    consider(primary);
    for (const auto& f : fallbacks) consider(f);
    if (kept.empty()) return;

    const std::size_t n = kept.size();
    CoverageMemo memo;
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        if (c < 0x80) return;
        for (std::size_t k = 0; k < n; ++k)
            if (memo.get(k, c, [&] { return font_covers_char(registry, *kept[k], c); })) return;
        for (std::size_t j = 0; j < registry.faces.size(); ++j)
            if (memo.get(n + j, c, [&] { return face_entry_covers_char(registry.faces[j], c); })) return;
        auto [it, inserted] = report.try_emplace(c);
        if (inserted) {
            it->second.ch = c;
            it->second.codepoint = c;
            for (const std::string* name : kept) it->second.fonts_tried.push_back(*name);
        }
        if (it->second.count != std::numeric_limits<std::uint32_t>::max()) ++it->second.count;
    });
}

}  // namespace qm::fonts
