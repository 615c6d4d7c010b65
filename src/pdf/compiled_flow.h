#pragma once
// Pages of compiled flows: many records of one compiled document share each page's layout and
// differ only in the texts bound to its text slots. A page rendered once becomes a paint
// program (the content cut at the slots), from which every later record's content stream is
// assembled on worker threads without replaying the display list.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/page_info.h"
#include "pdf/compiled_text.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

// Sorts the list by glyph and keeps the first text listed for each glyph, as add_glyph_text
// into a map would (an empty text gives way to a later one).
void sort_glyph_texts(GlyphTextList& texts);
// The same list in a new vector of its size; `texts` is left empty with its room kept.
[[nodiscard]] GlyphTextList take_sorted_glyph_texts(GlyphTextList& texts);
// The lists joined in order and sorted as sort_glyph_texts sorts, each text kept copied once.
[[nodiscard]] GlyphTextList joined_sorted_glyph_texts(std::span<const GlyphTextList* const> lists);

// The fonts a command list draws text with, from "Helvetica", following save and restore. A font
// that is selected but never drawn with (a restore selects the saved font again) is not listed.
[[nodiscard]] std::vector<std::string> scan_command_fonts(const std::vector<canvas::CanvasCommand>& commands);
// The fonts of the page's texts, or nothing when the page draws anything but text and paths.
[[nodiscard]] std::optional<std::vector<std::string>> compiled_text_slot_layout(
    const std::vector<canvas::CanvasCommand>& commands);

// The page geometry of a program's page, as `page_info_from_commands` reads it: kept from when
// the program was cut, read again when it was cut against another fallback size or from a
// command list of another length.
[[nodiscard]] canvas::PageInfo program_page_info(const PaintProgram& program,
                                                 std::span<const canvas::CanvasCommand> commands,
                                                 canvas::Pt fallback_width, canvas::Pt fallback_height);

// The fit test of a program against a page's overrides; nothing when they fit.
enum class ProgramMisfit : std::uint8_t { Count, Shape, Command, Transform };
[[nodiscard]] std::optional<ProgramMisfit> program_misfit(const PaintProgram& program,
                                                          std::span<const CompiledTextOverride> overrides);

// Appends the framed content stream of one record's page to `out`.
[[nodiscard]] WriterResult<Unit> append_compiled_page(std::string& out, const PaintProgram& program,
                                                      std::span<const CompiledTextOverride> overrides,
                                                      const canvas::PageInfo& info);
// The framed content stream of one record's page.
[[nodiscard]] WriterResult<std::string> assemble_compiled_page(const PaintProgram& program,
                                                               std::span<const CompiledTextOverride> overrides,
                                                               const canvas::PageInfo& info);

// What a batch worker keeps from one record to the next, so that encoding a record's pages
// allocates little more than the streams it returns.
struct CompiledPageBuffers {
    std::vector<const PaintProgram*> programs;
    std::string content;
};

// Every page of a display document from the cached programs, assembled and encoded one after
// another on the calling thread; nothing when some page has no program or its overrides do not
// fit.
[[nodiscard]] WriterResult<std::optional<std::vector<EncodedPageStream>>> encode_compiled_flow_pages(
    const CompiledFlowCache& cache, std::uint32_t document_identity, const canvas::Document& display,
    const std::vector<std::vector<CompiledTextOverride>>& per_page, const PageEncodeSettings& settings,
    CompiledPageBuffers& buffers);

}  // namespace qm::pdf
