#include "batch/text_constraints.h"

#include <algorithm>
#include <utility>

#include "batch/compiled_text_encoding.h"
#include "batch/text_slots.h"
#include "fonts/glyph_query.h"
#include "fonts/text_width.h"
#include "pdf/compiled_flow.h"
#include "pdf/shaped_text.h"
#include "text/text_constraint.h"
#include "trace/pagination_marks.h"

namespace qm::batch {

namespace {

constexpr std::size_t kConstraintFields = 9;
constexpr std::size_t kShortestSearchedValue = 4;

struct FontState {
    std::string name = "Helvetica";
    canvas::Pt size = canvas::pt_from_milli(12000);
};

// Keeps, for each value, only spans while its text is drawn no more often than the values that
// share it; the rest become fixed values.
void drop_ambiguous_values(CompiledFlowProgram& program) {
    std::vector<std::uint32_t> drawn(program.values.size(), 0);
    for (const TextPatch& patch : program.patches)
        for (const ValueSpan& span : patch.spans)
            for (std::uint32_t index : span.value_indices) ++drawn[index];
    std::vector<std::uint8_t> blocked(program.values.size(), 0);
    for (const TextPatch& patch : program.patches)
        for (const ValueSpan& span : patch.spans)
            for (std::uint32_t index : span.value_indices)
                if (drawn[index] > span.value_indices.size()) blocked[index] = 1;
    for (TextPatch& patch : program.patches)
        std::erase_if(patch.spans, [&](const ValueSpan& span) {
            return std::any_of(span.value_indices.begin(), span.value_indices.end(),
                               [&](std::uint32_t index) { return blocked[index] != 0; });
        });
    std::erase_if(program.patches, [](const TextPatch& patch) { return patch.spans.empty(); });
    for (const TextPatch& patch : program.patches)
        for (const ValueSpan& span : patch.spans)
            for (std::uint32_t index : span.value_indices) program.value_patched[index] = 1;
}

std::optional<std::uint32_t> slot_face_index(const fonts::FontRegistry& registry, std::string_view font_name) {
    const std::optional<std::uint32_t> index = fonts::font_registry_face_index(registry, font_name);
    if (!index || *index >= registry.faces.size()) return std::nullopt;
    return index;
}

}  // namespace

std::optional<TextConstraint> parse_text_constraint(std::string_view value) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t colon = value.find(':', start);
        fields.push_back(value.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (fields.size() != kConstraintFields) return std::nullopt;
    canvas::Pt lengths[7];
    for (std::size_t i = 0; i < 7; ++i) {
        const std::optional<std::int64_t> milli = trace::parse_marker_integer(fields[i]);
        if (!milli) return std::nullopt;
        lengths[i] = canvas::pt_from_milli(*milli);
    }
    if (fields[7] != "0" && fields[7] != "1") return std::nullopt;
    if (fields[8].size() != 1 || std::string_view("lcrj").find(fields[8][0]) == std::string_view::npos)
        return std::nullopt;
    return TextConstraint{lengths[0], lengths[1], lengths[2], lengths[3], lengths[4], lengths[5], lengths[6],
                          fields[7] == "1", fields[8][0]};
}

ValueMap value_map(const ValueList& values) {
    ValueMap map;
    for (std::uint32_t i = 0; i < values.size(); ++i)
        if (!values[i]->empty()) map[*values[i]].push_back(i);
    return map;
}

std::vector<ValueSpan> find_value_spans(std::string_view text, const ValueMap& values) {
    if (values.empty()) return {};
    const auto end_of = [](std::size_t at) { return static_cast<std::uint32_t>(at); };
    if (auto whole = values.find(text); whole != values.end()) return {{whole->second, 0, end_of(text.size())}};
    std::vector<ValueSpan> candidates;
    for (const auto& [key, indices] : values) {
        if (key.size() < kShortestSearchedValue || key.size() > text.size()) continue;
        const std::size_t first = text.find(key);
        if (first == std::string_view::npos || text.find(key, first + key.size()) != std::string_view::npos) continue;
        candidates.push_back({indices, end_of(first), end_of(first + key.size())});
    }
    std::sort(candidates.begin(), candidates.end(), [](const ValueSpan& a, const ValueSpan& b) {
        const std::uint32_t la = a.end - a.start, lb = b.end - b.start;
        return la != lb ? la > lb : a.start < b.start;
    });
    std::vector<ValueSpan> accepted;
    for (ValueSpan& candidate : candidates) {
        const bool overlaps = std::any_of(accepted.begin(), accepted.end(), [&](const ValueSpan& taken) {
            return candidate.start < taken.end && taken.start < candidate.end;
        });
        if (!overlaps) accepted.push_back(std::move(candidate));
    }
    std::sort(accepted.begin(), accepted.end(), [](const ValueSpan& a, const ValueSpan& b) { return a.start < b.start; });
    return accepted;
}

std::optional<pdf::PdfShow> shaped_show_parts(const fonts::FontRegistry& registry, const TextPatch& patch,
                                              std::string_view text) {
    if (!patch.face_index) return std::nullopt;
    return pdf::shape_registered_show_for_pdf(registry, registry.faces[*patch.face_index], text, patch.font_size, nullptr);
}

std::optional<pdf::EncodedShow> shaped_show(const fonts::FontRegistry& registry, const TextPatch& patch,
                                            std::string_view text) {
    std::optional<pdf::PdfShow> show = shaped_show_parts(registry, patch, text);
    if (!show) return std::nullopt;
    return pdf::make_encoded_show(std::move(show->tj), std::move(show->glyph_texts));
}

CompiledFlowProgram compile_text_constraints(std::shared_ptr<const canvas::Document> document, ValueList values,
                                             const fonts::FontRegistry& registry, bool shaped_text,
                                             CompiledTextCaches& caches) {
    CompiledFlowProgram program;
    program.shaped_text = shaped_text;
    program.value_patched.assign(values.size(), 0);
    program.values = std::move(values);
    program.document = std::move(document);
    for (const canvas::Page& page : program.document->pages)
        if (!pdf::compiled_text_slot_layout(page.commands)) return program;
    const ValueMap map = value_map(program.values);
    for (std::uint32_t p = 0; p < program.document->pages.size(); ++p) {
        const std::vector<canvas::CanvasCommand>& commands = program.document->pages[p].commands;
        FontState font;
        std::vector<FontState> saved;
        std::optional<TextConstraint> pending;
        // Text decorations are drawn as a group that saves the state and sets the stroke colour:
        // underlines and overlines right before the line's marker, strike-through right after
        // its text.
        bool decorated_since_text = false;
        canvas::CommandKind previous = canvas::CommandKind::Meta;
        // The patch of the line's first text, while nothing but state follows it.
        std::optional<std::size_t> line_patch;
        for (std::uint32_t i = 0; i < commands.size(); ++i) {
            const canvas::CanvasCommand& command = commands[i];
            const canvas::CommandKind kind = std::exchange(previous, command.kind());
            if (command.is<canvas::SetStrokeColor>() && kind == canvas::CommandKind::SaveState) {
                if (line_patch) program.patches[*line_patch].width_locked = true;
                decorated_since_text = true;
            }
            switch (command.kind()) {
                case canvas::CommandKind::SaveState: saved.push_back(font); break;
                case canvas::CommandKind::RestoreState:
                    if (!saved.empty()) {
                        font = std::move(saved.back());
                        saved.pop_back();
                    }
                    break;
                case canvas::CommandKind::SetFontName: font.name = command.get<canvas::SetFontName>().name; break;
                case canvas::CommandKind::SetFontSize: font.size = command.get<canvas::SetFontSize>().size; break;
                case canvas::CommandKind::Meta: {
                    const canvas::Meta& meta = command.get<canvas::Meta>();
                    if (meta.key != text::kTextConstraintKey) break;
                    pending = parse_text_constraint(meta.value);
                    line_patch.reset();
                    break;
                }
                case canvas::CommandKind::DrawString:
                case canvas::CommandKind::DrawStringTransformed: {
                    const bool transformed = command.kind() == canvas::CommandKind::DrawStringTransformed;
                    const std::string& text = transformed ? command.get<canvas::DrawStringTransformed>().text
                                                          : command.get<canvas::DrawString>().text;
                    const canvas::Pt x = transformed ? command.get<canvas::DrawStringTransformed>().x
                                                     : command.get<canvas::DrawString>().x;
                    // A second run on the line moves with the first one's width.
                    if (line_patch) program.patches[*line_patch].width_locked = true;
                    const bool decorated_before = decorated_since_text;
                    std::optional<TextConstraint> constraint = std::exchange(pending, std::nullopt);
                    line_patch.reset();
                    decorated_since_text = false;
                    std::vector<ValueSpan> spans = find_value_spans(text, map);
                    if (spans.empty()) break;
                    TextPatch patch;
                    patch.page_index = p;
                    patch.command_index = i;
                    patch.transformed = transformed;
                    patch.text = text;
                    patch.spans = std::move(spans);
                    patch.font_name = font.name;
                    patch.face_index = slot_face_index(registry, font.name);
                    patch.winansi_standard =
                        !patch.face_index && fonts::is_winansi_standard_font_name(fonts::normalize_font_family_key(font.name));
                    patch.ascii_covered = slot_ascii_coverage(registry, patch);
                    patch.font_size = font.size;
                    patch.x = x;
                    patch.width = fonts::measure_text_width(registry, font.name, font.size, text);
                    patch.constraint = constraint;
                    patch.width_locked =
                        !constraint || decorated_before ||
                        patched_text_x(*constraint, patched_line_width(*constraint, patch.width, patch.width, text,
                                                                       text)) != x;
                    program.patches.push_back(std::move(patch));
                    if (constraint) line_patch = program.patches.size() - 1;
                    break;
                }
                default: break;
            }
        }
    }
    drop_ambiguous_values(program);
    if (shaped_text)
        for (TextPatch& patch : program.patches) {
            patch.encoded = shaped_show(registry, patch, patch.text);
            patch.table_encoding = plan_table_encoding(registry, caches, patch);
        }
    return program;
}

}  // namespace qm::batch
