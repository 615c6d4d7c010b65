#include "pdf/compiled_flow.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "pdf/font_names.h"
#include "pdf/page_encoding.h"
#include "pdf/page_framing.h"
#include "pdf/pdf_format.h"
#include "pdf/winansi.h"

namespace qm::pdf {

namespace {

// The entries `entry(0)`, ... in the order of a stable sort by glyph, each glyph once with the
// first text listed for it (the first that is not empty, when there is one). Sorting
// glyph-and-position keys orders the entries as a stable sort would; only the texts kept are
// taken, moved out of entries given as mutable references and copied otherwise.
template <typename Entry>
GlyphTextList sorted_by_glyph(std::size_t count, Entry&& entry) {
    // Most lists are one text's glyphs: their keys stay on the stack.
    constexpr std::size_t kKeysOnStack = 128;
    std::array<std::uint64_t, kKeysOnStack> stack_keys;
    std::vector<std::uint64_t> heap_keys(count > kKeysOnStack ? count : 0);
    const std::span<std::uint64_t> keys =
        heap_keys.empty() ? std::span<std::uint64_t>(stack_keys).first(count) : std::span<std::uint64_t>(heap_keys);
    for (std::size_t i = 0; i < count; ++i) keys[i] = std::uint64_t{entry(i).first} << 32 | i;
    std::sort(keys.begin(), keys.end());
    // Room for each glyph once: the lists of a line's words repeat most glyphs, and the list is
    // kept as long as its show.
    std::size_t glyphs = 0;
    for (std::size_t i = 0; i < count; ++i) glyphs += i == 0 || keys[i] >> 32 != keys[i - 1] >> 32;
    GlyphTextList sorted;
    sorted.reserve(glyphs);
    for (const std::uint64_t key : keys) {
        const auto glyph = static_cast<std::uint16_t>(key >> 32);
        auto&& text = entry(static_cast<std::uint32_t>(key)).second;
        if (!sorted.empty() && sorted.back().first == glyph) {
            if (sorted.back().second.empty()) sorted.back().second = std::move(text);
            continue;
        }
        sorted.emplace_back(glyph, std::move(text));
    }
    return sorted;
}

}  // namespace

GlyphTextList take_sorted_glyph_texts(GlyphTextList& texts) {
    // Every record's slot texts pass here.
    GlyphTextList sorted;
    if (texts.size() < 2) {
        sorted.reserve(texts.size());
        std::move(texts.begin(), texts.end(), std::back_inserter(sorted));
    } else {
        sorted = sorted_by_glyph(texts.size(), [&](std::size_t i) -> GlyphTextList::value_type& { return texts[i]; });
    }
    texts.clear();
    return sorted;
}

GlyphTextList joined_sorted_glyph_texts(std::span<const GlyphTextList* const> lists) {
    std::vector<const GlyphTextList::value_type*> entries;
    std::size_t count = 0;
    for (const GlyphTextList* list : lists) count += list->size();
    entries.reserve(count);
    for (const GlyphTextList* list : lists)
        for (const GlyphTextList::value_type& entry : *list) entries.push_back(&entry);
    return sorted_by_glyph(count, [&](std::size_t i) -> const GlyphTextList::value_type& { return *entries[i]; });
}

void sort_glyph_texts(GlyphTextList& texts) { texts = take_sorted_glyph_texts(texts); }

std::vector<std::string> scan_command_fonts(const std::vector<canvas::CanvasCommand>& commands) {
    std::vector<std::string> fonts;
    CurrentFontTracker tracker;
    for (const canvas::CanvasCommand& command : commands) {
        tracker.apply(command);
        if ((command.is<canvas::DrawString>() || command.is<canvas::DrawStringTransformed>()) &&
            std::find(fonts.begin(), fonts.end(), tracker.current()) == fonts.end())
            fonts.emplace_back(tracker.current());
    }
    return fonts;
}

std::optional<std::vector<std::string>> compiled_text_slot_layout(const std::vector<canvas::CanvasCommand>& commands) {
    using K = canvas::CommandKind;
    std::vector<std::string> fonts;
    CurrentFontTracker tracker;
    for (const canvas::CanvasCommand& command : commands) {
        switch (command.kind()) {
            case K::SetOpacity: case K::SetBlendMode: case K::ApplyBackdropFilter: case K::ShadingFill:
            case K::DrawGlyphRun: case K::DrawSyntheticBoldGlyphRun: case K::DrawImage: case K::DefineForm:
            case K::DefineIsolatedForm: case K::DrawForm: case K::DrawFilteredForm: case K::DrawMaskedForm:
            case K::BeginOptionalContent:
                return std::nullopt;
            case K::DrawString:
            case K::DrawStringTransformed:
                if (std::find(fonts.begin(), fonts.end(), tracker.current()) == fonts.end())
                    fonts.emplace_back(tracker.current());
                break;
            default: tracker.apply(command); break;
        }
    }
    return fonts;
}

canvas::PageInfo program_page_info(const PaintProgram& program, std::span<const canvas::CanvasCommand> commands,
                                   canvas::Pt fallback_width, canvas::Pt fallback_height) {
    if (program.fallback_width != fallback_width || program.fallback_height != fallback_height ||
        program.command_count != commands.size())
        return canvas::page_info_from_commands(commands, fallback_width, fallback_height);
    return program.page_info;
}

std::optional<ProgramMisfit> program_misfit(const PaintProgram& program, std::span<const CompiledTextOverride> overrides) {
    if (program.slots.size() != overrides.size() || program.segments.size() != overrides.size() + 1)
        return ProgramMisfit::Count;
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        const PaintSlot& slot = program.slots[i];
        const CompiledTextOverride& o = overrides[i];
        const bool empty_slot = o.encoding_kind == kTextNotEncodable;
        if (slot.composite && ((empty_slot && o.count != 0) || (!empty_slot && !o.encoded_show)))
            return ProgramMisfit::Shape;
        if (slot.command_index != o.command_index) return ProgramMisfit::Command;
        if (slot.transformed != o.transformed) return ProgramMisfit::Transform;
    }
    return std::nullopt;
}

WriterResult<Unit> append_compiled_page(std::string& out, const PaintProgram& program,
                                        std::span<const CompiledTextOverride> overrides, const canvas::PageInfo& info) {
    if (program_misfit(program, overrides))
        return make_err(
            WriterIoError::invalid_input("compiled flow page bindings do not match its parallel PDF paint program"));
    const PageFrame frame = open_page_frame(out, info);
    for (std::size_t i = 0; i < program.slots.size(); ++i) {
        const PaintSlot& slot = program.slots[i];
        const CompiledTextOverride& o = overrides[i];
        out += *program.segments[i];
        out += *slot.prefix;
        out += format_pdf_length(o.x);
        out += *slot.suffix;
        const std::string_view text = o.text ? std::string_view(*o.text) : std::string_view();
        if (slot.composite && o.encoding_kind == kTextNotEncodable) {
            out += "<> Tj\n";
        } else if (slot.composite) {
            out += *o.encoded_show->show;
        } else {
            out += '(';
            out += encode_winansi_literal(text).bytes;
            out += ") Tj\n";
        }
        out += "ET\n";
    }
    out += *program.segments.back();
    close_page_frame(out, frame);
    return Unit{};
}

WriterResult<std::string> assemble_compiled_page(const PaintProgram& program,
                                                 std::span<const CompiledTextOverride> overrides,
                                                 const canvas::PageInfo& info) {
    std::string content;
    content.reserve(program.capacity_hint);
    TRY(append_compiled_page(content, program, overrides, info));
    return content;
}

WriterResult<std::optional<std::vector<EncodedPageStream>>> encode_compiled_flow_pages(
    const CompiledFlowCache& cache, std::uint32_t document_identity, const canvas::Document& display,
    const std::vector<std::vector<CompiledTextOverride>>& per_page, const PageEncodeSettings& settings,
    CompiledPageBuffers& buffers) {
    using Encoded = std::optional<std::vector<EncodedPageStream>>;
    if (per_page.size() != display.pages.size())
        return make_err(
            WriterIoError::invalid_input("compiled flow override page count does not match its display document"));
    // Programs stay in their cache once added and the cache outlives the call: they are read
    // without taking a count on them, which every worker would otherwise update.
    std::vector<const PaintProgram*>& programs = buffers.programs;
    programs.clear();
    {
        std::shared_lock read(cache.lock);
        for (std::uint32_t page = 0; page < display.pages.size(); ++page) {
            auto found = cache.programs.find(PageKey{document_identity, page});
            if (found == cache.programs.end() || program_misfit(*found->second, per_page[page])) return Encoded();
            programs.push_back(found->second.get());
        }
    }
    std::vector<EncodedPageStream> out;
    out.reserve(programs.size());
    for (std::uint32_t page = 0; page < programs.size(); ++page) {
        const PaintProgram& program = *programs[page];
        buffers.content.clear();
        TRY(append_compiled_page(buffers.content, program, per_page[page],
                                 program_page_info(program, display.pages[page].commands, display.page_size.width,
                                                   display.page_size.height)));
        out.push_back(encode_page_stream(settings, buffers.content));
    }
    return Encoded(std::move(out));
}

}  // namespace qm::pdf
