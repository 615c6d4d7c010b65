#include "page_analysis/font_usage.h"

#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "canvas/command_walk.h"
#include "fonts/font_runs.h"
#include "fonts/font_text.h"
#include "fonts/system_face_cache.h"
#include "text/font_resolution.h"
#include "trace/pagination_marks.h"

namespace qm::page_analysis {

namespace {

constexpr std::string_view kPageStartFont = "Helvetica";

using FormTable = std::unordered_map<std::string_view, std::span<const canvas::CanvasCommand>>;

// The first definition of an id in document order wins.
void collect_form_definitions(std::span<const canvas::CanvasCommand> commands, FormTable& forms) {
    canvas::visit_commands_deep(commands, [&](const canvas::CanvasCommand& command) {
        if (const auto form = canvas::form_definition(command)) forms.try_emplace(form->resource_id, form->commands);
    });
}

// The font state a command list starts with, kept as the PDF writer keeps it: a restore brings
// back the font of its save (one without a save changes nothing), and a form's content starts
// from the default font again. A form gets its own state, so nothing it sets or consumes
// reaches the list that drew it.
struct FontState {
    std::string current = std::string(kPageStartFont);
    std::optional<std::string> requested;
    std::optional<std::string> fallback_reason;
    std::vector<std::string> saved;
};

class FontUsageWalker {
public:
    FontUsageWalker(FontUsage& usage, std::uint64_t budget) : usage_(usage), budget_(budget) {}

    void walk_page(std::span<const canvas::CanvasCommand> commands) {
        forms_.clear();
        collect_form_definitions(commands, forms_);
        FontState state;
        walk(commands, state);
    }

private:
    void walk(std::span<const canvas::CanvasCommand> commands, FontState& state) {
        using K = canvas::CommandKind;
        for (const canvas::CanvasCommand& command : commands) {
            if (usage_.visited_commands >= budget_) {
                usage_.budget_exhausted = true;
                return;
            }
            ++usage_.visited_commands;
            switch (command.kind()) {
                case K::Meta: {
                    const auto& meta = command.get<canvas::Meta>();
                    if (meta.key == text::kRequestedFontMarker) state.requested = meta.value;
                    if (meta.key == text::kFallbackReasonMarker) state.fallback_reason = meta.value;
                    break;
                }
                case K::SetFontName: state.current = command.get<canvas::SetFontName>().name; break;
                case K::SaveState: state.saved.push_back(state.current); break;
                case K::RestoreState:
                    if (!state.saved.empty()) {
                        state.current = std::move(state.saved.back());
                        state.saved.pop_back();
                    }
                    break;
                case K::DrawString:
                    draw(state, &FontUsageRecord::text_draw_count, command.get<canvas::DrawString>().text);
                    break;
                case K::DrawStringTransformed:
                    draw(state, &FontUsageRecord::transformed_text_draw_count,
                         command.get<canvas::DrawStringTransformed>().text);
                    break;
                case K::DrawGlyphRun: case K::DrawSyntheticBoldGlyphRun:
                    draw(state, &FontUsageRecord::glyph_run_count, {});
                    break;
                case K::DrawForm: follow_form(command.get<canvas::DrawForm>().resource_id, state); break;
                case K::DrawFilteredForm:
                    follow_form(command.get<canvas::DrawFilteredForm>().resource_id, state);
                    break;
                default: break;
            }
        }
    }

    // The pending requested name and fallback reason belong to this one draw. Glyph runs carry
    // no text for the sample.
    void draw(FontState& state, std::uint32_t FontUsageRecord::*counter, std::string_view text) {
        FontUsageKey key{std::exchange(state.requested, std::nullopt).value_or(state.current), state.current,
                         std::exchange(state.fallback_reason, std::nullopt)};
        FontUsageRecord& record = usage_.fonts[std::move(key)];
        record.*counter = saturating_add(record.*counter, 1u);
        const std::string_view trimmed = trim_white_space(text);
        if (!record.sample_text && !trimmed.empty()) record.sample_text = trace::text_excerpt(trimmed);
    }

    void follow_form(const std::string& id, const FontState& state) {
        if (!visiting_.insert(id).second) return;
        if (const auto form = forms_.find(id); form != forms_.end()) {
            FontState own{std::string(kPageStartFont), state.requested, state.fallback_reason, {}};
            walk(form->second, own);
        }
        visiting_.erase(id);
    }

    FontUsage& usage_;
    std::uint64_t budget_;
    FormTable forms_;
    std::set<std::string, std::less<>> visiting_;
};

}  // namespace

FontUsage collect_font_usage(std::span<const canvas::Page> pages, std::uint64_t command_budget) {
    FontUsage usage;
    FontUsageWalker walker(usage, command_budget);
    for (const canvas::Page& page : pages) {
        if (usage.budget_exhausted) break;
        walker.walk_page(page.commands);
    }
    return usage;
}

std::string_view normalize_font_name(std::string_view name) noexcept {
    return fonts::trim_char(fonts::trim_char(trim_white_space(name), '"'), '\'');
}

std::optional<RegisteredFontInfo> registered_font_info(const fonts::FontRegistry* registry, std::string_view name) {
    const fonts::FontFaceEntry* face = registry ? fonts::font_registry_lookup(*registry, name) : nullptr;
    if (!face) return std::nullopt;
    RegisteredFontInfo info{face->face_name, face->source_label, std::nullopt, face->metrics.is_cff, face->source_kind};
    const std::string_view source = face->source_label;
    const std::size_t slash = source.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? source : source.substr(slash + 1);
    const std::string_view trimmed = trim_white_space(source);
    if (!last.empty() && is_valid_utf8(last)) {
        info.file_name = std::string(last);
    } else if (!trimmed.empty()) {
        info.file_name = std::string(trimmed);
    }
    return info;
}

std::string_view font_source_kind_name(fonts::FontSourceKind kind) noexcept {
    switch (kind) {
        case fonts::FontSourceKind::FontDirectoryFile: return "directory";
        case fonts::FontSourceKind::ConfiguredFontFile: return "file";
        case fonts::FontSourceKind::FontAsset: return "bundle";
        case fonts::FontSourceKind::PdfEmbeddedFont: return "bytes";
    }
    return "bundle";
}

PdfFontTarget pdf_font_target(const fonts::FontRegistry* registry, const FontUsageKey& key) {
    PdfFontTarget target{PdfFontOutcome::ViewerFallback, std::string(normalize_font_name(key.requested_name)),
                         std::string(normalize_font_name(key.resolved_name)), std::nullopt};
    if ((target.face = registered_font_info(registry, target.resolved_name))) {
        target.outcome = PdfFontOutcome::Registered;
        target.resolved_name = target.face->name;
    } else if (fonts::standard14_font_name_match(target.resolved_name)) {
        // Case counts here: a base-14 font under another spelling is a substitute.
        target.outcome = target.requested_name == target.resolved_name ? PdfFontOutcome::Base14
                                                                       : PdfFontOutcome::Base14Fallback;
    }
    return target;
}

RasterFontTarget raster_font_target(const fonts::FontRegistry* registry, const FontUsageKey& key) {
    RasterFontTarget target;
    target.requested_name = normalize_font_name(key.requested_name);
    target.resolved_name = normalize_font_name(key.resolved_name);
    if ((target.face = registered_font_info(registry, target.resolved_name))) {
        target.outcome = RasterFontOutcome::Registered;
        target.resolved_name = target.face->name;
        return target;
    }
    for (const std::string& family : fonts::parse_font_family_list(target.resolved_name)) {
        const std::string family_key = fonts::normalize_font_family_key(family);
        if (family_key.empty()) continue;
        if (std::optional<fonts::SystemFontFile> file = fonts::cached_system_font_file(family_key)) {
            target.outcome = RasterFontOutcome::SystemFallback;
            target.system_match = fonts::system_font_trace_entry(family_key, *file);
            target.candidate_file_names = fonts::system_font_candidates(family_key);
            return target;
        }
    }
    return target;
}

}  // namespace qm::page_analysis
