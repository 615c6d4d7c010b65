#include "pdf/preshaped_runs.h"

#include <memory>
#include <optional>
#include <utility>

#include "pdf/conformance_profile.h"
#include "pdf/font_names.h"
#include "pdf/shaped_text.h"

namespace qm::pdf {

bool writes_composite_face(const PdfDocumentOptions& options, std::string_view canonical_name,
                           const fonts::FontFaceEntry* face) {
    if (face == nullptr || !options.composite_fonts()) return false;
    return requires_embedded_fonts(options.pdf_profile) || !is_standard14_font_name(canonical_name);
}

EncodedShow shape_run_show(const fonts::FontRegistry& registry, const fonts::FontFaceEntry& face,
                           std::string_view text, canvas::I32F32 font_size, WordShowMemo* memo) {
    std::optional<PdfShow> show = shape_registered_show_for_pdf(registry, face, text, canvas::Pt{font_size}, memo);
    if (!show) return {};
    return EncodedShow{std::make_shared<const std::string>(std::move(show->tj)),
                       std::make_shared<const GlyphTextList>(std::move(show->glyph_texts))};
}

void for_each_shaped_run(const fonts::FontRegistry& registry, const PdfDocumentOptions& options,
                         std::span<const canvas::Page> pages, const std::function<void(ShapedRunFont&)>& settle,
                         const std::function<void(std::string key, const fonts::FontFaceEntry& face,
                                                  const DrawnTextRun& run)>& visit) {
    if (!options.composite_fonts() || !options.shaped_text()) return;
    std::unordered_map<std::string_view, ShapedRunFont> fonts_by_name;
    for (const DrawnTextRun& run : drawn_text_runs(pages)) {
        auto found = fonts_by_name.find(run.font_name);
        if (found == fonts_by_name.end()) {
            const std::string canonical = lookup_registered_font(&registry, run.font_name);
            ShapedRunFont font{fonts::normalize_font_family_key(canonical),
                               fonts::font_registry_lookup(registry, canonical)};
            if (!writes_composite_face(options, canonical, font.face)) font.face = nullptr;
            settle(font);
            found = fonts_by_name.emplace(run.font_name, std::move(font)).first;
        }
        const ShapedRunFont& font = found->second;
        if (font.face == nullptr) continue;
        visit(shaped_run_cache_key(font.key, canvas::Pt{run.font_size}, run.text), *font.face, run);
    }
}

PreshapedRuns RunPreshaper::shape(std::span<const canvas::Page> pages) const {
    PreshapedRuns runs;
    if (!registry_) return runs;
    WordShowMemo word_shows;
    for_each_shaped_run(
        *registry_, options_, pages, [](ShapedRunFont&) {},
        [&](std::string key, const fonts::FontFaceEntry& face, const DrawnTextRun& run) {
            auto [entry, added] = runs.try_emplace(std::move(key));
            if (added) entry->second = PreshapedRun{&face, shape_run_show(*registry_, face, run.text, run.font_size, &word_shows)};
        });
    return runs;
}

}  // namespace qm::pdf
