#include "pipeline/page_data_layers.h"

#include <unordered_map>

#include "base/siphash.h"
#include "html/dom.h"
#include "html/tokenizer.h"
#include "paginate/page_placeholders.h"
#include "pdf/conformance_profile.h"
#include "pipeline/layout_stage.h"
#include "pipeline/watermark_layer.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pipeline {

namespace {

constexpr std::string_view kPagePlaceholderMarks[] = {"{page}", "{pages}", "{sum:", "{total:"};

bool attribute_holds_placeholder(const html::NodeRef& document) {
    bool found = false;
    html::dom_walk_descendants(document, [&found](const html::NodeRef& node) {
        if (!node->is_element()) return true;
        for (const auto& [name, value] : node->attributes()) {
            for (std::string_view mark : kPagePlaceholderMarks)
                if (value.find(mark) != std::string::npos) found = true;
        }
        return !found;
    });
    return found;
}

struct HeaderForm {
    CommandList base_commands;
    bool text_only_placeholders = false;
    std::unordered_map<std::uint64_t, CommandList> page_commands;
};

}  // namespace

PageLayers add_page_data_layers(const engine::PdfEngine& engine, const canvas::Document& document,
                                const PreparedStyles& styles, const PageData* page_data,
                                fonts::GlyphReport* glyph_report, const std::shared_ptr<assets::AssetTable>& assets) {
    const engine::EngineSettings& settings = engine.built.settings;
    const auto pages = static_cast<std::uint32_t>(document.pages.size());
    PageLayers layers;
    const std::optional<engine::ResolvedWatermark>& watermark = settings.watermark;
    // A watermark behind the content would vanish under a background that fills the page.
    const bool watermark_falls_back = watermark && !watermark->overlay && has_body_background(document);
    const bool watermark_over = watermark && (watermark->overlay || watermark_falls_back);
    if (watermark && !watermark_over) {
        layers.background = build_page_overlays(engine, document, styles, page_data, glyph_report, assets);
    }
    const bool overlay = settings.header_html || settings.header_text || settings.footer_text || watermark_over;
    if (!overlay) return layers;
    std::vector<CommandList> lists(pages);
    // Tagged pages hold no content outside structure and artifacts: the bands are pagination
    // artifacts there.
    const bool tagged = pdf::emits_tagged_structure(settings.document_options.pdf_profile);
    const auto band_artifact = [tagged](const char* subtype) {
        return tagged ? std::optional<std::string>(subtype) : std::nullopt;
    };
    if (watermark_over) {
        std::vector<CommandList> drawn = build_page_overlays(engine, document, styles, page_data, glyph_report, assets);
        if (drawn.size() == lists.size()) lists = std::move(drawn);
        if (trace::EventLog* jit = engine.built.jit_log.get(); jit != nullptr && watermark_falls_back) {
            jit->write_line(trace::JsonLine("jit.watermark")
                                .text("layer", "background")
                                .text("fallback", "overlay")
                                .text("reason", "body_background")
                                .finish());
        }
    }

    if (settings.header_html) {
        const engine::HtmlBand& band = *settings.header_html;
        const BandTexts texts{band.html_first, band.html, band.html_last};
        const canvas::Size band_size{band.width, band.height};
        std::unordered_map<std::string, HeaderForm> cache;
        for (std::uint32_t page = 1; page <= pages; ++page) {
            const auto text = header_text_for_page(texts, page, pages);
            if (!text) continue;
            const std::string expanded = paginate::expand_page_placeholders(*text, page, pages, page_data);
            auto [entry, inserted] = cache.try_emplace(std::string(*text));
            HeaderForm& form = entry->second;
            if (inserted) {
                form.text_only_placeholders = !attribute_holds_placeholder(html::parse_html_document(*text));
                if (form.text_only_placeholders && glyph_report == nullptr) {
                    form.base_commands =
                        render_overlay_html(engine, styles, *text, band_size, document.page_size, nullptr, assets);
                }
            }
            CommandList drawing;
            if (glyph_report != nullptr) {
                drawing = render_overlay_html(engine, styles, expanded, band_size, document.page_size, glyph_report, assets);
            } else {
                const std::uint64_t key = hash_str_siphash13(expanded);
                auto found = form.page_commands.find(key);
                if (found == form.page_commands.end()) {
                    CommandList made = form.text_only_placeholders
                                           ? paginate::substitute_page_placeholders(form.base_commands, page, pages, page_data)
                                           : render_overlay_html(engine, styles, expanded, band_size, document.page_size,
                                                                 nullptr, assets);
                    found = form.page_commands.emplace(key, std::move(made)).first;
                }
                drawing = found->second;
            }
            append_header_form(lists[page - 1], band, header_form_id(expanded), std::move(drawing), band_artifact("Header"));
        }
    }
    const auto add_band = [&](const engine::TextBand& band, bool footer) {
        const BandTexts texts{band.text_first, band.text, band.text_last};
        const canvas::Pt y = footer ? footer_text_top(document.page_size.height, band.y, band.font_size) : band.y;
        const std::optional<std::string> artifact = band_artifact(footer ? "Footer" : "Header");
        for (std::uint32_t page = 1; page <= pages; ++page) {
            const auto text = footer ? footer_text_for_page(texts, page, pages) : header_text_for_page(texts, page, pages);
            if (!text) continue;
            std::string expanded = paginate::expand_page_placeholders(*text, page, pages, page_data);
            if (glyph_report != nullptr && styles.font_registry) {
                fonts::collect_missing_glyphs(std::make_shared<const std::string>(band.font_name), {}, *styles.font_registry,
                                              expanded, *glyph_report);
            }
            append_text_band(lists[page - 1], band, band.x, y, std::move(expanded), artifact);
        }
    };
    if (settings.header_text) add_band(*settings.header_text, false);
    if (settings.footer_text) add_band(*settings.footer_text, true);
    layers.overlay = std::move(lists);
    return layers;
}

}  // namespace qm::pipeline
