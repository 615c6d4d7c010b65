// The content-stream interpreter: one pass over a display list into PDF operators (ISO 32000-1
// §8 and §9), with the canvas's downward y flipped number by number against the page height.

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/parallel.h"
#include "canvas/command_walk.h"
#include "canvas/page_info.h"
#include "pdf/content_state.h"
#include "pdf/drawn_text_runs.h"
#include "pdf/font_names.h"
#include "pdf/pdf_color.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

using canvas::is_painting_command;
using canvas::is_text_command;

constexpr std::uint8_t kMaxTextRenderingMode = 7;

bool is_marked_content_command(canvas::CommandKind kind) {
    using K = canvas::CommandKind;
    return kind == K::BeginTag || kind == K::BeginTagActualText || kind == K::EndTag || kind == K::BeginArtifact ||
           kind == K::BeginOptionalContent || kind == K::EndMarkedContent || kind == K::BeginActualText;
}

// What a text layer leaves out: everything that paints or clips, and any other rendering mode.
bool is_left_out_of_text_layer(canvas::CommandKind kind) {
    using K = canvas::CommandKind;
    switch (kind) {
        case K::DrawForm: case K::DrawFilteredForm: case K::DrawMaskedForm:
            return false;
        case K::ClipRect: case K::ClipPath: case K::SetTextRenderingMode:
            return true;
        default:
            return is_painting_command(kind);
    }
}

// Commands whose operators in untagged content depend on the writer only through the fonts of
// their text (tags write nothing there); the rest name resources or optional content, or draw
// glyphs through fonts made on first use.
bool formats_without_resources_untagged(canvas::CommandKind kind) {
    using K = canvas::CommandKind;
    switch (kind) {
        case K::SaveState: case K::RestoreState: case K::Translate: case K::CssTransformOrigin: case K::Scale:
        case K::Rotate: case K::ConcatMatrix: case K::Meta: case K::SetFillColor: case K::SetStrokeColor:
        case K::SetLineWidth: case K::SetLineCap: case K::SetLineJoin: case K::SetMiterLimit: case K::SetDash:
        case K::SetFontName: case K::SetFontSize: case K::SetTextRenderingMode: case K::ClipRect: case K::ClipPath:
        case K::MoveTo: case K::LineTo: case K::CurveTo: case K::ClosePath: case K::Fill: case K::FillEvenOdd:
        case K::Stroke: case K::FillStroke: case K::FillStrokeEvenOdd: case K::DrawRect: case K::DrawString:
        case K::DrawStringTransformed: case K::BeginTag: case K::BeginTagActualText: case K::EndTag:
        case K::BeginArtifact: case K::EndMarkedContent: case K::BeginActualText:
            return true;
        case K::SetOpacity: case K::SetBlendMode: case K::BeginOptionalContent: case K::DrawGlyphRun:
        case K::DrawSyntheticBoldGlyphRun: case K::ShadingFill: case K::DrawImage: case K::DefineForm:
        case K::DefineIsolatedForm: case K::DrawForm: case K::DrawFilteredForm: case K::DrawMaskedForm:
        case K::ApplyBackdropFilter:
            return false;
    }
    return false;
}

// Commands whose resources the writer's thread registers before a worker formats their page in
// untagged content: the worker finds each one registered and only writes the operators that name
// it. A filtered form counts where it is drawn as a raster, whose drawing reads no text.
bool registers_resource_ahead(canvas::CommandKind kind, bool rasters_filters) {
    using K = canvas::CommandKind;
    switch (kind) {
        case K::SetOpacity: case K::SetBlendMode: case K::ShadingFill: case K::DrawImage: case K::DefineForm:
        case K::DefineIsolatedForm:
            return true;
        case K::DrawFilteredForm:
            return rasters_filters;
        default:
            return false;
    }
}

std::string_view blend_mode_name(canvas::BlendMode mode) {
    const auto index = static_cast<std::size_t>(mode);
    return canvas::kBlendModeNames[index < canvas::kPdfBlendModeCount ? index : 0];
}

void append_negated_length(std::string& out, canvas::Pt length) {
    append_milli(out, clamp_i128<std::int64_t>(-static_cast<i128>(canvas::pt_to_milli(length))));
}

std::string negated_length(canvas::Pt length) {
    std::string out;
    append_negated_length(out, length);
    return out;
}

// "x y" of a canvas point, y flipped, and a blank after it.
void append_point(std::string& out, canvas::Pt page_height, canvas::Pt x, canvas::Pt y) {
    append_pdf_length(out, x);
    out += ' ';
    append_milli(out, flipped_milli(page_height, y));
    out += ' ';
}

// "x bottom width height " of a canvas rectangle, the height taken between the flipped edges.
void append_rectangle(std::string& out, canvas::Pt page_height, canvas::Pt x, canvas::Pt y, canvas::Pt width,
                      canvas::Pt height) {
    const std::int64_t top = flipped_milli(page_height, y);
    const std::int64_t bottom = flipped_milli(page_height, canvas::pt_add(y, height));
    append_pdf_length(out, x);
    out += ' ';
    append_milli(out, bottom);
    out += ' ';
    append_pdf_length(out, width);
    out += ' ';
    append_milli(out, clamp_i128<std::int64_t>(static_cast<i128>(top) - bottom));
    out += ' ';
}

}  // namespace

std::uint16_t opacity_per_mille(float value) {
    const std::int32_t scaled = saturating_cast<std::int32_t>(std::round(value * 1000.0f));
    return static_cast<std::uint16_t>(std::clamp(scaled, 0, 1000));
}

std::string length_text(canvas::Pt length) { return format_pdf_length(length); }
std::string factor_text(float factor) { return format_pdf_real_f32(factor); }
std::string flipped_text(canvas::Pt page_height, canvas::Pt y) { return format_milli(flipped_milli(page_height, y)); }

WriterResult<std::string> PdfDocumentWriter::write_page_content(const std::vector<canvas::CanvasCommand>& commands,
                                                                canvas::Size page, bool marked_content,
                                                                std::uint32_t page_index,
                                                                std::span<const CompiledTextOverride> text_overrides,
                                                                std::vector<CompiledTextSlot>* text_slot_sink,
                                                                std::array<canvas::Pt, 2> origin,
                                                                std::string written, DeferredText* deferred_text) {
    for (std::size_t i = 0; i < text_overrides.size(); ++i) {
        const bool ordered = i == 0 || text_overrides[i].command_index > text_overrides[i - 1].command_index;
        if (!ordered || text_overrides[i].command_index >= commands.size())
            return make_err(
                WriterIoError::invalid_input("compiled flow text overrides are not strictly command-sorted"));
    }
    ContentState state;
    state.content = std::move(written);
    state.page_width = page.width;
    state.page_height = page.height;
    state.origin_x = origin[0];
    state.origin_y = origin[1];
    state.page_index = page_index;
    state.tagged = marked_content && emits_tagged_structure(options_.pdf_profile);
    if (state.tagged) {
        page_elements_by_sequence_.clear();
        count_form_definitions(commands);
    }
    state.overrides = text_overrides;
    state.text_slot_sink = text_slot_sink;
    state.deferred_text = deferred_text;
    TRY(write_commands(state, commands));
    return std::move(state.content);
}

std::vector<PdfDocumentWriter::PageScan> PdfDocumentWriter::scan_pages(std::span<const canvas::Page> pages) const {
    const bool tagged = emits_tagged_structure(options_.pdf_profile);
    // Registering ahead would put the log's lines for resources before those of the text of earlier pages.
    const bool registers_ahead = jit_log_ == nullptr;
    const bool rasters_filters = static_cast<bool>(raster_services_.filtered_group);
    return parallel_map(pages, [this, tagged, registers_ahead, rasters_filters](std::uint32_t, const canvas::Page& page) {
        PageScan scan;
        scan.info = canvas::page_info_from_commands(page, page_size_.width, page_size_.height);
        scan.formats_on_worker = !tagged;
        CurrentFontTracker font;
        std::vector<std::string_view> fonts;
        std::vector<std::string_view> defined_forms;
        for (std::uint32_t i = 0; i < page.commands.size() && scan.formats_on_worker; ++i) {
            const canvas::CanvasCommand& command = page.commands[i];
            const canvas::CommandKind kind = command.kind();
            if (registers_ahead && registers_resource_ahead(kind, rasters_filters)) {
                // A worker reads the forms registered once its part is: one drawn there must be
                // defined before, on its own page, to be drawn as writing in turn draws it.
                if (const std::optional<canvas::FormDefinitionView> definition = canvas::form_definition(command))
                    defined_forms.push_back(definition->resource_id);
                else if (const std::string* drawn = canvas::drawn_form_id(command))
                    scan.formats_on_worker =
                        std::find(defined_forms.begin(), defined_forms.end(), *drawn) != defined_forms.end();
                scan.registrations.emplace_back(i);
                continue;
            }
            scan.formats_on_worker = formats_without_resources_untagged(kind);
            if (font.apply(command)) continue;
            if (kind != canvas::CommandKind::DrawString && kind != canvas::CommandKind::DrawStringTransformed) continue;
            // Runs mostly come in the font of the run before.
            if (!fonts.empty() && fonts.back() == font.current()) continue;
            if (std::find(fonts.begin(), fonts.end(), font.current()) != fonts.end()) continue;
            fonts.push_back(font.current());
            scan.registrations.emplace_back(font.current());
        }
        return scan;
    });
}

WriterResult<Unit> PdfDocumentWriter::write_commands(ContentState& state,
                                                     const std::vector<canvas::CanvasCommand>& commands) {
    state.font_name = kDefaultFontName;
    state.font_size = kDefaultFontSize;
    const std::span<const CompiledTextOverride> text_overrides = state.overrides;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const canvas::CanvasCommand& command = commands[i];
        const canvas::CommandKind kind = command.kind();
        state.active_override = nullptr;
        if (state.override_cursor < text_overrides.size() &&
            text_overrides[state.override_cursor].command_index == i) {
            const CompiledTextOverride& entry = text_overrides[state.override_cursor];
            const canvas::CommandKind expected =
                entry.transformed ? canvas::CommandKind::DrawStringTransformed : canvas::CommandKind::DrawString;
            if (kind != expected)
                return make_err(
                    WriterIoError::invalid_input("compiled flow override does not target its expected text command"));
            state.active_override = &entry;
            ++state.override_cursor;
        }
        if (state.text_only && is_left_out_of_text_layer(kind)) continue;
        // A form carrying tags opens its own marked content, which no artifact may enclose.
        const bool tagged_form = draws_tagged_form(state, command);
        if (state.artifact_open && (is_text_command(kind) || is_marked_content_command(kind) || tagged_form)) {
            state.content += "EMC\n";
            state.artifact_open = false;
        }
        // A group element without marked content of its own (a BMC tag) leaves its painting
        // outside every structure element: it is an artifact too (ISO 32000-1 §14.8.2.2).
        const bool in_marked_element = !state.open_tags.empty() && structure_elements_[state.open_tags.back()].mcid;
        if (state.tagged && !state.artifact_open && !in_marked_element && !state.artifacts.inside() &&
            is_painting_command(kind) && !tagged_form) {
            state.content += "/Artifact BMC\n";
            state.artifact_open = true;
        }
        if (kind == canvas::CommandKind::ApplyBackdropFilter) {
            TRY(write_backdrop_filter(state, commands, i));
        } else {
            TRY(write_command(state, command, static_cast<std::uint32_t>(i)));
        }
    }
    if (state.artifact_open) {
        state.content += "EMC\n";
        state.artifact_open = false;
    }
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::write_command(ContentState& state, const canvas::CanvasCommand& command,
                                                    std::uint32_t index) {
    using namespace canvas;
    std::string& out = state.content;
    const Pt h = state.page_height;
    const bool cmyk = options_.cmyk_output();
    switch (command.kind()) {
        case CommandKind::SaveState:
            state.saved.push_back({state.font_name, state.font_size, state.fill});
            out += "q\n";
            break;
        case CommandKind::RestoreState:
            if (!state.saved.empty()) {
                SavedTextState& saved = state.saved.back();
                state.font_name = std::move(saved.font_name);
                state.font_size = saved.font_size;
                state.fill = saved.fill;
                state.saved.pop_back();
            }
            out += "Q\n";
            break;
        case CommandKind::Translate: {
            const auto& c = command.get<Translate>();
            out += "1 0 0 1 ";
            append_pdf_length(out, c.x);
            out += ' ';
            append_negated_length(out, c.y);
            out += " cm\n";
            break;
        }
        case CommandKind::CssTransformOrigin: {
            const auto& c = command.get<CssTransformOrigin>();
            const std::int64_t fy = flipped_milli(h, c.y);
            out += c.inverse ? "1 0 0 1 " + negated_length(c.x) + " " +
                                   format_milli(clamp_i128<std::int64_t>(-static_cast<i128>(fy))) + " cm\n"
                             : "1 0 0 1 " + length_text(c.x) + " " + format_milli(fy) + " cm\n";
            break;
        }
        case CommandKind::Scale: {
            const auto& c = command.get<Scale>();
            out += factor_text(c.sx) + " 0 0 " + factor_text(c.sy) + " 0 0 cm\n";
            break;
        }
        case CommandKind::Rotate: {
            const float angle = command.get<Rotate>().angle;
            const float cosine = std::cos(angle), sine = std::sin(angle);
            out += factor_text(cosine) + " " + factor_text(-sine) + " " + factor_text(sine) + " " + factor_text(cosine) +
                   " 0 0 cm\n";
            break;
        }
        case CommandKind::ConcatMatrix: {
            const auto& c = command.get<ConcatMatrix>();
            out += factor_text(c.a) + " " + factor_text(-c.b) + " " + factor_text(-c.c) + " " + factor_text(c.d) + " " +
                   length_text(c.e) + " " + negated_length(c.f) + " cm\n";
            break;
        }
        case CommandKind::Meta:
        case CommandKind::ApplyBackdropFilter:
            break;
        case CommandKind::SetFillColor:
            state.fill = command.get<SetFillColor>().color;
            state.colors.append(out, state.fill, cmyk, false);
            break;
        case CommandKind::SetStrokeColor:
            state.colors.append(out, command.get<SetStrokeColor>().color, cmyk, true);
            break;
        case CommandKind::SetLineWidth:
            append_pdf_length(out, command.get<SetLineWidth>().width);
            out += " w\n";
            break;
        case CommandKind::SetLineCap:
            out += std::to_string(command.get<SetLineCap>().cap) + " J\n";
            break;
        case CommandKind::SetLineJoin:
            out += std::to_string(command.get<SetLineJoin>().join) + " j\n";
            break;
        case CommandKind::SetMiterLimit:
            out += length_text(command.get<SetMiterLimit>().limit) + " M\n";
            break;
        case CommandKind::SetDash: {
            const auto& c = command.get<SetDash>();
            std::string pattern;
            for (const Pt& dash : c.pattern) {
                if (!pattern.empty()) pattern += ' ';
                pattern += length_text(dash);
            }
            out += "[" + pattern + "] " + length_text(c.phase) + " d\n";
            break;
        }
        case CommandKind::SetOpacity: {
            const auto& c = command.get<SetOpacity>();
            out += "/" + TRY(opacity_ext_gstate(opacity_per_mille(c.fill), opacity_per_mille(c.stroke))) + " gs\n";
            break;
        }
        case CommandKind::SetBlendMode: {
            const BlendMode mode = command.get<SetBlendMode>().mode;
            if (mode != BlendMode::Normal) {
                const std::string name = TRY(blend_ext_gstate(mode));
                if (!name.empty()) out += "/" + name + " gs\n";
            }
            break;
        }
        case CommandKind::SetFontName:
            // Resolved by the first text drawn with it: a restore selects the saved font again
            // whether or not anything is drawn with it.
            state.font_name = command.get<SetFontName>().name;
            break;
        case CommandKind::SetFontSize:
            state.font_size = command.get<SetFontSize>().size.value;
            break;
        case CommandKind::SetTextRenderingMode:
            out += std::to_string(std::min(command.get<SetTextRenderingMode>().mode, kMaxTextRenderingMode)) + " Tr\n";
            break;
        case CommandKind::ClipRect: {
            const auto& c = command.get<ClipRect>();
            append_rectangle(out, h, c.x, c.y, c.width, c.height);
            out += "re\nW\nn\n";
            break;
        }
        case CommandKind::ClipPath:
            out += command.get<ClipPath>().evenodd ? "W*\nn\n" : "W\nn\n";
            break;
        case CommandKind::MoveTo: {
            const auto& c = command.get<MoveTo>();
            append_point(out, h, c.x, c.y);
            out += "m\n";
            break;
        }
        case CommandKind::LineTo: {
            const auto& c = command.get<LineTo>();
            append_point(out, h, c.x, c.y);
            out += "l\n";
            break;
        }
        case CommandKind::CurveTo: {
            const auto& c = command.get<CurveTo>();
            append_point(out, h, c.x1, c.y1);
            append_point(out, h, c.x2, c.y2);
            append_point(out, h, c.x, c.y);
            out += "c\n";
            break;
        }
        case CommandKind::ClosePath: out += "h\n"; break;
        case CommandKind::Fill: out += "f\n"; break;
        case CommandKind::FillEvenOdd: out += "f*\n"; break;
        case CommandKind::Stroke: out += "S\n"; break;
        case CommandKind::FillStroke: out += "B\n"; break;
        case CommandKind::FillStrokeEvenOdd: out += "B*\n"; break;
        case CommandKind::DrawRect: {
            const auto& c = command.get<DrawRect>();
            append_rectangle(out, h, c.x, c.y, c.width, c.height);
            out += "re\nf\n";
            break;
        }
        case CommandKind::BeginTag:
        case CommandKind::BeginTagActualText:
        case CommandKind::EndTag:
        case CommandKind::BeginArtifact:
        case CommandKind::BeginOptionalContent:
        case CommandKind::EndMarkedContent:
        case CommandKind::BeginActualText:
            write_marked_content(state, command);
            break;
        case CommandKind::DrawString:
        case CommandKind::DrawStringTransformed:
        case CommandKind::DrawGlyphRun:
        case CommandKind::DrawSyntheticBoldGlyphRun:
            return write_text_command(state, command, index);
        case CommandKind::ShadingFill:
            return write_shading_fill(state, command.get<ShadingFill>().shading);
        case CommandKind::DrawImage:
            return write_draw_image(state, command.get<DrawImage>());
        case CommandKind::DefineForm:
        case CommandKind::DefineIsolatedForm: {
            // On a worker the form is registered already, and the registry is only read there.
            if (state.deferred_text != nullptr) break;
            const FormDefinitionView form = *form_definition(command);
            register_form(form.isolated, std::string(form.resource_id), form.width, form.height, form.commands);
            break;
        }
        case CommandKind::DrawForm:
            return write_draw_form(state, command.get<DrawForm>());
        case CommandKind::DrawFilteredForm:
            return write_filtered_form(state, command.get<DrawFilteredForm>());
        case CommandKind::DrawMaskedForm:
            return write_masked_form(state, command.get<DrawMaskedForm>());
    }
    return Unit{};
}

WriterResult<std::string> PdfDocumentWriter::opacity_ext_gstate(std::uint16_t fill_per_mille,
                                                                 std::uint16_t stroke_per_mille) {
    const auto key = std::make_pair(fill_per_mille, stroke_per_mille);
    if (auto it = opacity_ext_gstates_.find(key); it != opacity_ext_gstates_.end()) return it->second;
    const std::uint32_t object = next_object_number();
    std::string name = "GS" + std::to_string(next_extgstate_number_++);
    TRY(write_object(object, "<< /Type /ExtGState /ca " + factor_text(static_cast<float>(fill_per_mille) / 1000.0f) +
                                 " /CA " + factor_text(static_cast<float>(stroke_per_mille) / 1000.0f) + " >>"));
    ext_gstates_.emplace_back(name, object);
    opacity_ext_gstates_.emplace(key, name);
    return name;
}

WriterResult<std::string> PdfDocumentWriter::blend_ext_gstate(canvas::BlendMode mode) {
    // Plus-lighter and plus-darker have no PDF blend mode: they are drawn as Normal, and the
    // loss is reported once per document.
    if (mode == canvas::BlendMode::PlusLighter || mode == canvas::BlendMode::PlusDarker) {
        report_known_loss("BLEND_MODE_UNSUPPORTED", mode == canvas::BlendMode::PlusLighter ? "plus-lighter" : "plus-darker");
        return std::string();
    }
    const auto code = static_cast<std::uint8_t>(mode);
    if (auto it = blend_ext_gstates_.find(code); it != blend_ext_gstates_.end()) return it->second;
    const std::uint32_t object = next_object_number();
    std::string name = "GS" + std::to_string(next_extgstate_number_++);
    TRY(write_object(object, "<< /Type /ExtGState /BM /" + std::string(blend_mode_name(mode)) + " >>"));
    ext_gstates_.emplace_back(name, object);
    blend_ext_gstates_.emplace(code, name);
    return name;
}

}  // namespace qm::pdf
