#include "pipeline/page_layers.h"

#include <cstdio>
#include <utility>

#include "base/siphash.h"

namespace qm::pipeline {

namespace {

std::optional<std::string_view> text_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

std::optional<std::string_view> first_set(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a ? text_of(a) : text_of(b);
}

constexpr float kBodyBackgroundCorner = 20.0f;
constexpr float kBodyBackgroundCoverage = 0.85f;

}  // namespace

std::optional<std::string_view> header_text_for_page(const BandTexts& texts, std::uint32_t page, std::uint32_t pages) {
    if (pages == 1) return first_set(texts.first, texts.last);
    if (page == 1) return text_of(texts.first);
    if (page == pages) return first_set(texts.last, texts.each);
    return text_of(texts.each);
}

std::optional<std::string_view> footer_text_for_page(const BandTexts& texts, std::uint32_t page, std::uint32_t pages) {
    if (pages == 1) return texts.last ? text_of(texts.last) : first_set(texts.first, texts.each);
    if (page == 1) return first_set(texts.first, texts.each);
    if (page == pages) return first_set(texts.last, texts.each);
    return text_of(texts.each);
}

canvas::Pt footer_text_top(canvas::Pt page_height, canvas::Pt bottom, canvas::Pt font_size) {
    const canvas::Pt top = canvas::pt_sub(canvas::pt_sub(page_height, bottom), font_size);
    return top < canvas::Pt{} ? canvas::Pt{} : top;
}

void append_text_band(CommandList& commands, const engine::TextBand& band, canvas::Pt x, canvas::Pt y,
                      std::string text, const std::optional<std::string>& artifact) {
    if (artifact) commands.emplace_back(canvas::BeginArtifact{*artifact});
    commands.emplace_back(canvas::SetFillColor{canvas::Color{band.color[0], band.color[1], band.color[2]}});
    commands.emplace_back(canvas::SetFontName{band.font_name});
    commands.emplace_back(canvas::SetFontSize{band.font_size});
    commands.emplace_back(canvas::DrawString{x, y, std::move(text)});
    if (artifact) commands.emplace_back(canvas::EndMarkedContent{});
}

std::string header_form_id(std::string_view expanded_html) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(hash_str_siphash13(expanded_html)));
    return "hdr-" + std::string(digits, 16);
}

void append_header_form(CommandList& commands, const engine::HtmlBand& band, std::string form_id,
                        CommandList drawing, const std::optional<std::string>& artifact) {
    commands.emplace_back(canvas::DefineForm{form_id, band.width, band.height, std::move(drawing)});
    if (artifact) commands.emplace_back(canvas::BeginArtifact{*artifact});
    commands.emplace_back(canvas::SaveState{});
    commands.emplace_back(canvas::Translate{band.x, band.y});
    commands.emplace_back(canvas::ClipRect{canvas::Pt{}, canvas::Pt{}, band.width, band.height});
    commands.emplace_back(canvas::DrawForm{canvas::Pt{}, canvas::Pt{}, band.width, band.height, std::move(form_id)});
    commands.emplace_back(canvas::RestoreState{});
    if (artifact) commands.emplace_back(canvas::EndMarkedContent{});
}

bool has_body_background(const canvas::Document& document) {
    const float min_width = canvas::pt_to_f32(document.page_size.width) * kBodyBackgroundCoverage;
    const float min_height = canvas::pt_to_f32(document.page_size.height) * kBodyBackgroundCoverage;
    for (const canvas::Page& page : document.pages) {
        for (const canvas::CanvasCommand& command : page.commands) {
            const auto* rect = command.get_if<canvas::DrawRect>();
            if (rect != nullptr && canvas::pt_to_f32(rect->x) <= kBodyBackgroundCorner &&
                canvas::pt_to_f32(rect->y) <= kBodyBackgroundCorner && canvas::pt_to_f32(rect->width) >= min_width &&
                canvas::pt_to_f32(rect->height) >= min_height) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace qm::pipeline
