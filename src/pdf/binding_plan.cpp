#include "pdf/binding_plan.h"

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/slot_placeholders.h"
#include "base/utf8.h"
#include "canvas/command_walk.h"
#include "pdf/font_names.h"
#include "pdf/winansi.h"

namespace qm::pdf {

namespace {

struct GraphicsState {
    std::string font_name = "Helvetica";
    canvas::Pt font_size = canvas::pt_from_milli(12000);
    canvas::Color fill, stroke;
    canvas::Pt line_width = canvas::pt_from_milli(1000);
    float fill_opacity = 1.0f, stroke_opacity = 1.0f;
    canvas::BlendMode blend = canvas::BlendMode::Normal;
    std::uint8_t rendering_mode = 0;
};

const std::string* command_text(const canvas::CanvasCommand& command) {
    if (const auto* plain = command.get_if<canvas::DrawString>()) return &plain->text;
    if (const auto* transformed = command.get_if<canvas::DrawStringTransformed>()) return &transformed->text;
    return nullptr;
}

void append_octal_escape(std::string& out, unsigned char byte) {
    out.push_back('\\');
    out.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
    out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
    out.push_back(static_cast<char>('0' + (byte & 7)));
}

}  // namespace

bool commands_contain_binding_slot(const canvas::CanvasCommand& root) {
    // Nested forms are searched with an explicit stack.
    std::vector<const canvas::CanvasCommand*> pending{&root};
    while (!pending.empty()) {
        const canvas::CanvasCommand* command = pending.back();
        pending.pop_back();
        if (const std::string* text = command_text(*command)) {
            if (!find_slot_placeholders(*text).empty()) return true;
        } else if (const auto form = canvas::form_definition(*command)) {
            for (auto it = form->commands.rbegin(); it != form->commands.rend(); ++it) pending.push_back(&*it);
        }
    }
    return false;
}

WriterResult<BindingCommandPlan> build_binding_command_plan(const std::vector<canvas::Page>& pages,
                                                           const std::vector<std::string>& slot_names) {
    BindingCommandPlan plan;
    for (std::uint32_t i = 0; i < slot_names.size(); ++i) plan.slot_index.try_emplace(slot_names[i], i);
    std::vector<std::uint32_t> counts(slot_names.size(), 0);
    for (const canvas::Page& page : pages) {
        BindingPagePlan out;
        GraphicsState state;
        std::vector<canvas::CanvasCommand> context;
        std::vector<canvas::CanvasCommand> path;
        std::vector<std::pair<GraphicsState, std::size_t>> saved;
        for (const canvas::CanvasCommand& command : page.commands) {
            using K = canvas::CommandKind;
            bool is_static = true;
            switch (command.kind()) {
                case K::Translate: case K::CssTransformOrigin: case K::Scale: case K::Rotate: case K::ConcatMatrix:
                case K::ClipRect:
                    context.push_back(command);
                    break;
                case K::MoveTo: case K::LineTo: case K::CurveTo: case K::ClosePath: path.push_back(command); break;
                case K::ClipPath:
                    context.insert(context.end(), path.begin(), path.end());
                    path.clear();
                    context.push_back(command);
                    break;
                case K::Fill: case K::FillEvenOdd: case K::Stroke: case K::FillStroke: case K::FillStrokeEvenOdd:
                    path.clear();
                    break;
                case K::SaveState: saved.emplace_back(state, context.size()); break;
                case K::RestoreState:
                    if (!saved.empty()) {
                        state = std::move(saved.back().first);
                        context.resize(saved.back().second, canvas::SaveState{});
                        saved.pop_back();
                    }
                    break;
                case K::SetFillColor: state.fill = command.get<canvas::SetFillColor>().color; break;
                case K::SetStrokeColor: state.stroke = command.get<canvas::SetStrokeColor>().color; break;
                case K::SetLineWidth: state.line_width = command.get<canvas::SetLineWidth>().width; break;
                case K::SetOpacity:
                    state.fill_opacity = command.get<canvas::SetOpacity>().fill;
                    state.stroke_opacity = command.get<canvas::SetOpacity>().stroke;
                    break;
                case K::SetBlendMode: state.blend = command.get<canvas::SetBlendMode>().mode; break;
                case K::SetFontName: state.font_name = command.get<canvas::SetFontName>().name; break;
                case K::SetFontSize: state.font_size = command.get<canvas::SetFontSize>().size; break;
                case K::SetTextRenderingMode: state.rendering_mode = command.get<canvas::SetTextRenderingMode>().mode; break;
                case K::DefineForm:
                case K::DefineIsolatedForm:
                    if (commands_contain_binding_slot(command))
                        return make_err(WriterIoError::invalid_input("compiled binding slots inside form XObjects are not supported"));
                    break;
                case K::DrawString:
                case K::DrawStringTransformed: {
                    bool names_slot = false;
                    for (const SlotPlaceholder& placeholder : find_slot_placeholders(*command_text(command))) {
                        auto slot = plan.slot_index.find(placeholder.name);
                        if (slot == plan.slot_index.end()) continue;
                        names_slot = true;
                        counts[slot->second] = saturating_add(counts[slot->second], 1u);
                        out.slot_occurrences = saturating_add(out.slot_occurrences, 1u);
                    }
                    if (!names_slot) break;
                    is_static = false;
                    std::vector<canvas::CanvasCommand>& group = out.binding_commands;
                    group.push_back(canvas::SaveState{});
                    group.insert(group.end(), context.begin(), context.end());
                    group.push_back(canvas::SetFillColor{state.fill});
                    group.push_back(canvas::SetStrokeColor{state.stroke});
                    if (state.fill_opacity < 1.0f || state.stroke_opacity < 1.0f)
                        group.push_back(canvas::SetOpacity{state.fill_opacity, state.stroke_opacity});
                    if (state.blend != canvas::BlendMode::Normal) group.push_back(canvas::SetBlendMode{state.blend});
                    group.push_back(canvas::SetFontName{state.font_name});
                    group.push_back(canvas::SetFontSize{state.font_size});
                    group.push_back(canvas::SetLineWidth{state.line_width});
                    if (state.rendering_mode != 0) group.push_back(canvas::SetTextRenderingMode{state.rendering_mode});
                    group.push_back(command);
                    group.push_back(canvas::RestoreState{});
                    break;
                }
                default: break;
            }
            if (is_static) out.static_commands.push_back(command);
        }
        plan.static_command_total = saturating_add(plan.static_command_total, saturating_u32(out.static_commands.size()));
        plan.binding_command_total = saturating_add(plan.binding_command_total, saturating_u32(out.binding_commands.size()));
        plan.pages.push_back(std::move(out));
    }
    for (std::size_t i = 0; i < slot_names.size(); ++i)
        if (counts[i] == 0)
            return make_err(WriterIoError::invalid_input("compiled binding slot " + slot_names[i] +
                                                         " is not a page-local text command"));
    return plan;
}

std::string substitute_slot_values(std::string_view text, const SlotIndex& slots, const SlotColumns& columns,
                                   std::size_t record) {
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t at = 0;
    for (const SlotPlaceholder& placeholder : find_slot_placeholders(text)) {
        out += text.substr(at, placeholder.start - at);
        auto slot = slots.find(placeholder.name);
        if (slot != slots.end()) out += columns[slot->second][record];
        else out += text.substr(placeholder.start, placeholder.end - placeholder.start);
        at = placeholder.end;
    }
    out += text.substr(at);
    return out;
}

std::vector<canvas::CanvasCommand> build_binding_page_commands(const std::vector<canvas::CanvasCommand>& commands,
                                                               const SlotIndex& slots, const SlotColumns& columns,
                                                               std::size_t record) {
    std::vector<canvas::CanvasCommand> out = commands;
    for (canvas::CanvasCommand& command : out) {
        if (auto* plain = command.get_if<canvas::DrawString>())
            plain->text = substitute_slot_values(plain->text, slots, columns, record);
        else if (auto* transformed = command.get_if<canvas::DrawStringTransformed>())
            transformed->text = substitute_slot_values(transformed->text, slots, columns, record);
    }
    return out;
}

TextTemplate compile_text_template(std::string_view content, const SlotIndex& slots) {
    TextTemplate out;
    auto literal = [&out](std::string_view bytes) {
        if (bytes.empty()) return;
        out.parts.emplace_back(std::string(bytes));
        out.literal_bytes = saturating_add(out.literal_bytes, saturating_u32(bytes.size()));
    };
    if (slots.empty() || content.size() < 4) {
        literal(content);
        return out;
    }
    std::size_t emitted = 0, search = 0;
    while (true) {
        const std::size_t open = content.find("{{", search);
        if (open == std::string_view::npos) break;
        const std::size_t close = content.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        const std::string_view inner = content.substr(open + 2, close - open - 2);
        auto slot = is_valid_utf8(inner) ? slots.find(std::string(trim_white_space(inner))) : slots.end();
        if (slot == slots.end()) {
            search = open + 2;
            continue;
        }
        literal(content.substr(emitted, open - emitted));
        out.parts.emplace_back(slot->second);
        out.slot_references = saturating_add(out.slot_references, 1u);
        emitted = search = close + 2;
    }
    literal(content.substr(emitted));
    return out;
}

void render_text_template(const TextTemplate& text_template, const SlotColumns& columns, std::size_t record,
                          std::string& out) {
    out.clear();
    for (const auto& part : text_template.parts) {
        if (const auto* bytes = std::get_if<std::string>(&part)) {
            out += *bytes;
            continue;
        }
        const std::string& value = columns[std::get<std::uint32_t>(part)][record];
        bool ascii = true;
        for (char c : value) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (!ascii) {
            out += encode_winansi_literal(value).bytes;
            continue;
        }
        for (char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else if (c == '(' || c == ')' || c == '\\') out += {'\\', c};
            else if (byte < 32 || byte == 127) append_octal_escape(out, byte);
            else out.push_back(c);
        }
    }
}

bool slot_text_uses_registered_font(const std::vector<canvas::CanvasCommand>& commands,
                                    const fonts::FontRegistry* registry) {
    if (registry == nullptr) return false;
    CurrentFontTracker tracker;
    for (const canvas::CanvasCommand& command : commands) {
        tracker.apply(command);
        if (const std::string* text = command_text(command))
            if (!find_slot_placeholders(*text).empty() &&
                fonts::font_registry_lookup(*registry, tracker.current()) != nullptr)
                return true;
    }
    return false;
}

}  // namespace qm::pdf
