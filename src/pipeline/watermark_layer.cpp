#include "pipeline/watermark_layer.h"

#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "base/siphash.h"
#include "canvas/page_info.h"
#include "fonts/text_width.h"
#include "paginate/page_placeholders.h"
#include "pdf/conformance_profile.h"
#include "pipeline/layout_stage.h"
#include "pipeline/page_layers.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pipeline {

namespace {

using canvas::Pt;

// A CSS pixel is 0.75 pt: an image's natural size from its pixel size.

// The drawing depends on the text and the page size: pages of another size get another form.
std::string html_form_key(std::string_view expanded_html, canvas::Size page) {
    return std::string(expanded_html) + '\0' + std::to_string(canvas::pt_to_milli(page.width)) + 'x' +
           std::to_string(canvas::pt_to_milli(page.height));
}

// Centred on the local origin: x from -w/2, and the writer puts a box's bottom edge at
// page height - y - h, so y = page height - h/2.
Pt centred_x(Pt width) { return canvas::pt_neg(canvas::pt_half_milli(width)); }
Pt centred_y(Pt page_height, Pt height) { return canvas::pt_sub(page_height, canvas::pt_half_milli(height)); }

// The natural size at 0.75 pt per pixel, scaled down uniformly to fit the page.
canvas::Size fitted_image_size(std::pair<std::uint32_t, std::uint32_t> pixels, canvas::Size page) {
    const float width = static_cast<float>(pixels.first) * canvas::kPointsPerCssPixel;
    const float height = static_cast<float>(pixels.second) * canvas::kPointsPerCssPixel;
    const float scale = std::fmin(1.0f, std::fmin(canvas::pt_to_f32(page.width) / width,
                                                  canvas::pt_to_f32(page.height) / height));
    return {canvas::pt_from_f32(width * scale), canvas::pt_from_f32(height * scale)};
}

WatermarkDrawing image_drawing(SharedString source, canvas::Size image, canvas::Size page) {
    WatermarkDrawing drawing;
    drawing.body.emplace_back(canvas::DrawImage{centred_x(image.width), centred_y(page.height, image.height),
                                                image.width, image.height, std::move(source), true, std::nullopt});
    return drawing;
}

// An image watermark that resolves to nothing is not drawn; the render's summary says so, as it
// does for a missing page image.
void report_missing_image(const engine::PdfEngine& engine, std::string_view reference) {
    trace::EventLog* jit = engine.built.jit_log.get();
    if (jit == nullptr) return;
    jit->add_count("watermark.image.missing", 1);
    jit->write_line(trace::JsonLine("watermark.image.missing").text("source", reference).finish());
}

WatermarkDrawing html_drawing(std::string form_id, canvas::Size page, CommandList commands) {
    WatermarkDrawing drawing;
    drawing.defines.emplace_back(canvas::DefineForm{form_id, page.width, page.height, std::move(commands)});
    drawing.body.emplace_back(canvas::DrawForm{centred_x(page.width), centred_y(page.height, page.height), page.width,
                                               page.height, std::move(form_id)});
    return drawing;
}

}  // namespace

CommandList place_watermark(const engine::ResolvedWatermark& watermark, canvas::Size page, WatermarkDrawing drawing,
                            bool tagged) {
    CommandList commands = std::move(drawing.defines);
    commands.reserve(commands.size() + drawing.body.size() + 9);
    commands.emplace_back(canvas::SaveState{});
    const bool optional_content = watermark.semantics == engine::kWatermarkSemanticsOptionalContent;
    // Tagged pages hold no content outside structure and artifacts (ISO 32000-1 §14.8.2.2), so
    // there every kind is a watermark artifact; an optional-content group keeps its own marking
    // around it.
    const bool artifact = tagged || watermark.semantics == engine::kWatermarkSemanticsArtifact;
    if (optional_content) commands.emplace_back(canvas::BeginOptionalContent{"Watermark"});
    if (artifact) commands.emplace_back(canvas::BeginArtifact{std::string("Watermark")});
    commands.emplace_back(canvas::SetOpacity{watermark.opacity, watermark.opacity});
    // The writer turns about the local (0, page height); moving it to the page centre first
    // turns the drawing about the centre.
    commands.emplace_back(
        canvas::Translate{canvas::pt_half_milli(page.width), canvas::pt_neg(canvas::pt_half_milli(page.height))});
    if (watermark.rotation_deg != 0.0f) {
        commands.emplace_back(canvas::Rotate{-watermark.rotation_deg * std::numbers::pi_v<float> / 180.0f});
    }
    for (canvas::CanvasCommand& command : drawing.body) commands.push_back(std::move(command));
    if (artifact) commands.emplace_back(canvas::EndMarkedContent{});
    if (optional_content) commands.emplace_back(canvas::EndMarkedContent{});
    commands.emplace_back(canvas::RestoreState{});
    return commands;
}

WatermarkDrawing text_watermark_drawing(const engine::ResolvedWatermark& watermark, canvas::Size page, Pt width,
                                        std::string text) {
    // The y of a text command is the top of its em box: a baseline a third of the size below
    // the centre puts the em box's top two thirds of the size above it.
    const Pt top = canvas::pt_sub(page.height, canvas::pt_mul_div(watermark.font_size, 2, 3));
    WatermarkDrawing drawing;
    drawing.body.emplace_back(canvas::SetFillColor{canvas::Color{watermark.color[0], watermark.color[1],
                                                                 watermark.color[2]}});
    drawing.body.emplace_back(canvas::SetFontName{watermark.font_name});
    drawing.body.emplace_back(canvas::SetFontSize{watermark.font_size});
    drawing.body.emplace_back(canvas::DrawString{centred_x(width), top, std::move(text)});
    return drawing;
}

std::vector<CommandList> build_page_overlays(const engine::PdfEngine& engine, const canvas::Document& document,
                                             const PreparedStyles& styles, const PageData* page_data,
                                             fonts::GlyphReport* glyph_report,
                                             const std::shared_ptr<assets::AssetTable>& assets) {
    const auto pages = static_cast<std::uint32_t>(document.pages.size());
    std::vector<CommandList> lists(pages);
    const std::optional<engine::ResolvedWatermark>& watermark = engine.built.settings.watermark;
    if (!watermark || watermark->value.empty()) return lists;

    std::optional<std::pair<std::uint32_t, std::uint32_t>> image_pixels;
    // Every page draws the one shared source text.
    SharedString image_source;
    if (watermark->kind == engine::kWatermarkKindImage) {
        const assets::ResolvedAsset& image = assets->resolve(watermark->value);
        if (image.image) image_pixels = image.image->pixels;
        if (image_pixels) image_source = image.resource_id;
        if (!image_source) {
            report_missing_image(engine, watermark->value);
            return lists;
        }
    }
    // An HTML watermark is laid out once per distinct expanded text.
    std::unordered_map<std::string, CommandList> html_forms;
    const auto shared_font = std::make_shared<const std::string>(watermark->font_name);
    const bool tagged = pdf::emits_tagged_structure(engine.built.settings.document_options.pdf_profile);

    for (std::uint32_t page = 1; page <= pages; ++page) {
        const canvas::PageInfo info =
            canvas::page_info_from_commands(document.pages[page - 1], document.page_size.width,
                                            document.page_size.height);
        const canvas::Size size{info.width, info.height};
        WatermarkDrawing drawing;
        if (watermark->kind == engine::kWatermarkKindImage) {
            drawing = image_drawing(image_source, fitted_image_size(*image_pixels, size), size);
        } else {
            std::string expanded = paginate::expand_page_placeholders(watermark->value, page, pages, page_data);
            if (watermark->kind == engine::kWatermarkKindHtml) {
                std::string key = html_form_key(expanded, size);
                auto [entry, inserted] = html_forms.try_emplace(key);
                if (inserted || glyph_report != nullptr) {
                    entry->second = render_overlay_html(engine, styles, expanded, size, size, glyph_report, assets);
                }
                drawing = html_drawing("wm-" + header_form_id(key).substr(4), size, entry->second);
            } else {
                const Pt width = fonts::measure_text_width(styles.font_registry.get(), watermark->font_name,
                                                           watermark->font_size, expanded);
                if (styles.font_registry && glyph_report != nullptr)
                    fonts::collect_missing_glyphs(shared_font, {}, *styles.font_registry, expanded, *glyph_report);
                drawing = text_watermark_drawing(*watermark, size, width, std::move(expanded));
            }
        }
        lists[page - 1] = place_watermark(*watermark, size, std::move(drawing), tagged);
    }
    return lists;
}

}  // namespace qm::pipeline
