#pragma once
// Composite-font runs shaped ahead of the writer. A batch worker shapes the runs of the document
// it rendered while the writer is still busy with earlier documents; the writer takes every run
// shaped with the face it writes that font with and shapes the others itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "canvas/display_list.h"
#include "canvas/pt.h"
#include "fonts/registry.h"
#include "pdf/compiled_text.h"
#include "pdf/document_options.h"
#include "pdf/drawn_text_runs.h"
#include "pdf/shaped_text.h"

namespace qm::pdf {

// Whether text in this registered face is written with a composite font.
[[nodiscard]] bool writes_composite_face(const PdfDocumentOptions& options, std::string_view canonical_name,
                                         const fonts::FontFaceEntry* face);

// A run's show operators and the text of each glyph; no show when shaping gave nothing. Shaped
// with the registry's hook, or taken from its cache when layout shaped the text already; the
// shows of its words from `memo` (see shape_registered_show_for_pdf).
[[nodiscard]] EncodedShow shape_run_show(const fonts::FontRegistry& registry, const fonts::FontFaceEntry& face,
                                         std::string_view text, canvas::I32F32 font_size, WordShowMemo* memo);

// The font of a run as the shaping cache knows it: its normalized key and the face its text is
// shaped with (null: not shaped).
struct ShapedRunFont {
    std::string key;
    const fonts::FontFaceEntry* face = nullptr;
};

// Calls visit(cache key, face, run) for every run of the pages in a shaped composite font, in
// drawing order, repeats included. `settle` may replace a font's face before its runs are visited.
void for_each_shaped_run(const fonts::FontRegistry& registry, const PdfDocumentOptions& options,
                         std::span<const canvas::Page> pages, const std::function<void(ShapedRunFont&)>& settle,
                         const std::function<void(std::string key, const fonts::FontFaceEntry& face,
                                                  const DrawnTextRun& run)>& visit);

struct PreshapedRun {
    const fonts::FontFaceEntry* face = nullptr;
    EncodedShow shaped;
};

// By shaping-cache key (shaped_run_cache_key).
using PreshapedRuns = std::unordered_map<std::string, PreshapedRun>;

// Shapes runs the way a writer with these fonts and options would, on any thread.
class RunPreshaper {
public:
    RunPreshaper(std::shared_ptr<const fonts::FontRegistry> registry, const PdfDocumentOptions& options)
        : registry_(std::move(registry)), options_(options) {}

    // Every distinct shaped run of the pages; empty when the writer shapes nothing.
    [[nodiscard]] PreshapedRuns shape(std::span<const canvas::Page> pages) const;

private:
    std::shared_ptr<const fonts::FontRegistry> registry_;
    PdfDocumentOptions options_;
};

}  // namespace qm::pdf
