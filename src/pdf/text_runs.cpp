// Text in content streams: font resources ("F1", "F2", ...), text objects for DrawString and
// DrawStringTransformed, glyph runs through one-byte Type3 fonts, and font program streams.

#include <algorithm>
#include <deque>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "base/numeric.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "fonts/cmap.h"
#include "fonts/font_text.h"
#include "fonts/glyph_query.h"
#include "fonts/sfnt.h"
#include "pdf/content_state.h"
#include "pdf/drawn_text_runs.h"
#include "pdf/font_names.h"
#include "pdf/pdf_format.h"
#include "pdf/preshaped_runs.h"
#include "pdf/shaped_text.h"
#include "pdf/winansi.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pdf {

namespace {

constexpr std::uint32_t kEventSampleCharacters = 80;
constexpr std::uint32_t kGlyphsPerType3Font = 256;

std::uint32_t object_count(FontKind kind) {
    switch (kind) {
        case FontKind::Standard: return 1;
        case FontKind::EmbeddedSimple: return 3;
        case FontKind::Composite: return 5;
    }
    QM_PANIC("unknown font kind");
}

canvas::Pt milli_sum(canvas::Pt a, canvas::Pt b) {
    return canvas::pt_from_milli(static_cast<i128>(canvas::pt_to_milli(a)) + canvas::pt_to_milli(b));
}

// "BT /name size Tf": a text object opened with its font.
void append_font_selection(std::string& out, std::string_view resource_name, canvas::I32F32 size) {
    out += "BT\n/";
    out += resource_name;
    out += ' ';
    append_pdf_length(out, canvas::Pt{size});
    out += " Tf\n";
}

void append_type3_show(std::string& out, std::string_view font, canvas::I32F32 size, std::string_view matrix,
                       std::uint16_t glyph) {
    append_font_selection(out, font, size);
    out += matrix;
    out += " Tm\n<";
    append_hex_digits(out, glyph % kGlyphsPerType3Font, 2);
    out += "> Tj\nET\n";
}

}  // namespace

std::string text_matrix_factors(const TextPlacement& placement) {
    if (!placement.matrix) return "";
    return factor_text(placement.m00) + " " + factor_text(placement.m01) + " " + factor_text(placement.m10) + " " +
           factor_text(placement.m11) + " ";
}

void append_text_position_tail(std::string& out, const TextPlacement& placement, canvas::I32F32 font_size,
                               canvas::Pt page_height) {
    out += ' ';
    if (placement.matrix) {
        append_pdf_length(out, placement.y);
        out += " Tm\n";
        return;
    }
    // The run's y is the top of the em box; the baseline lies one font size below it.
    append_milli(out, flipped_milli(page_height, milli_sum(placement.y, canvas::Pt{font_size})));
    out += " Td\n";
}

std::string text_position_tail(const TextPlacement& placement, canvas::I32F32 font_size, canvas::Pt page_height) {
    std::string out;
    append_text_position_tail(out, placement, font_size, page_height);
    return out;
}

void PdfDocumentWriter::note_document_font(std::string_view canonical_name) {
    document_fonts_[current_document_].emplace(canonical_name);
}

const PdfDocumentWriter::ResolvedFontName* PdfDocumentWriter::known_font(std::string_view name) {
    if (auto known = resolved_font_names_.find(name); known != resolved_font_names_.end()) return &known->second;
    std::string canonical = lookup_registered_font(font_registry_.get(), name);
    auto font = fonts_by_name_.find(fonts::normalize_font_family_key(canonical));
    if (font == fonts_by_name_.end()) return nullptr;
    return &resolved_font_names_
                .try_emplace(std::string(name), ResolvedFontName{std::move(canonical), &font->second, font->first})
                .first->second;
}

WriterResult<Unit> PdfDocumentWriter::resolve_font(std::string_view name) {
    if (const ResolvedFontName* known = known_font(name)) {
        note_document_font(known->canonical);
        return Unit{};
    }
    std::string canonical = lookup_registered_font(font_registry_.get(), name);
    std::string key = fonts::normalize_font_family_key(canonical);
    const std::uint32_t number = next_font_number_++;
    std::string resource_name = "F" + std::to_string(number);
    const PdfProfile profile = options_.pdf_profile;
    const fonts::FontFaceEntry* face =
        font_registry_ ? fonts::font_registry_lookup(*font_registry_, canonical) : nullptr;
    FontKind kind = FontKind::Standard;
    if (requires_embedded_fonts(profile)) {
        if (!font_registry_) return make_err(missing_font_registry_error(profile));
        if (face == nullptr) return make_err(unresolved_font_error(profile, canonical));
        kind = options_.composite_fonts() ? FontKind::Composite : FontKind::EmbeddedSimple;
    } else if (writes_composite_face(options_, canonical, face)) {
        kind = FontKind::Composite;
    }
    FontResource font;
    font.canonical_name = canonical;
    font.resource_name = std::move(resource_name);
    font.number = number;
    font.first_object = reserve_object_numbers(object_count(kind));
    font.composite = kind == FontKind::Composite;
    font.face = font.composite ? face : nullptr;
    font.kind = kind;
    fonts_by_name_.emplace(std::move(key), std::move(font));
    note_document_font(canonical);
    return Unit{};
}

namespace {

// A run of one part, the first time the part draws it, with the number of its draws there.
struct PartRun {
    std::string key;
    const fonts::FontFaceEntry* face = nullptr;
    std::string_view text;
    canvas::I32F32 font_size;
    std::uint32_t draws = 0;
    const PreshapedRun* preshaped = nullptr;  // shaped ahead with the same face
};

}  // namespace

void PdfDocumentWriter::count_document_runs(std::span<const canvas::Page> pages, std::size_t pages_per_part,
                                            const PreshapedRuns* preshaped) {
    runs_to_shape_.clear();
    if (!font_registry_) return;
    // Workers find the runs of a few pages each, which only reads the writer; its thread then
    // counts them into the cache in page order, queued for the part that first draws them.
    // Slices smaller than a part keep the workers busy on a document of one or two parts.
    const std::size_t slice_pages = std::max<std::size_t>(pages_per_part / 16, 1);
    std::vector<std::span<const canvas::Page>> slices;
    std::vector<std::size_t> part_of_slice;
    for (std::size_t part_first = 0; part_first < pages.size(); part_first += pages_per_part) {
        const std::size_t part_end = std::min(part_first + pages_per_part, pages.size());
        for (std::size_t first = part_first; first < part_end; first += slice_pages) {
            slices.push_back(pages.subspan(first, std::min(slice_pages, part_end - first)));
            part_of_slice.push_back(part_first / pages_per_part);
        }
    }
    const fonts::FontRegistry& registry = *font_registry_;
    std::vector<std::deque<PartRun>> slice_runs = parallel_map(
        std::span<const std::span<const canvas::Page>>(slices),
        [&](std::uint32_t, std::span<const canvas::Page> part) {
            // A font resolved by an earlier document keeps the face it was resolved with.
            const auto settle = [this](ShapedRunFont& font) {
                if (auto resolved = fonts_by_name_.find(font.key); resolved != fonts_by_name_.end())
                    font.face = resolved->second.composite ? resolved->second.face : nullptr;
            };
            // A deque, so that the keys the index points at stay where they are.
            std::deque<PartRun> runs;
            std::unordered_map<std::string_view, PartRun*> index;
            const auto count = [&](std::string key, const fonts::FontFaceEntry& face, const DrawnTextRun& run) {
                if (auto known = index.find(key); known != index.end()) {
                    ++known->second->draws;
                    return;
                }
                PartRun& added = runs.emplace_back(PartRun{std::move(key), &face, run.text, run.font_size, 1, nullptr});
                if (preshaped != nullptr) {
                    auto ready = preshaped->find(added.key);
                    if (ready != preshaped->end() && ready->second.face == &face) added.preshaped = &ready->second;
                }
                index.emplace(added.key, &added);
            };
            for_each_shaped_run(registry, options_, part, settle, count);
            return runs;
        });
    runs_to_shape_.resize((pages.size() + pages_per_part - 1) / pages_per_part);
    for (std::size_t slice = 0; slice < slice_runs.size(); ++slice) {
        std::vector<RunShapingJob>& jobs = runs_to_shape_[part_of_slice[slice]];
        for (PartRun& run : slice_runs[slice]) {
            auto [entry, added] = shaped_show_cache_.try_emplace(std::move(run.key));
            ShapedShow& show = entry->second;
            show.draws_left = saturating_add(show.draws_left, run.draws);
            if (!added) continue;
            if (run.preshaped != nullptr) {
                show.shaped = run.preshaped->shaped;
                show.ready = true;
                continue;
            }
            show.queued = true;
            jobs.push_back({&show, run.face, run.text, run.font_size});
        }
    }
}

void PdfDocumentWriter::shape_document_runs(std::size_t part) {
    if (part >= runs_to_shape_.size()) return;
    const std::vector<RunShapingJob> jobs = std::move(runs_to_shape_[part]);
    const fonts::FontRegistry& registry = *font_registry_;
    // Only what the page pass writes is kept, not the glyphs, and each run only from the part
    // that first draws it to its last draw.
    WordShowMemo* word_shows = word_shows_.get();
    std::vector<EncodedShow> shaped = parallel_map(jobs, [&registry, word_shows](std::uint32_t, const RunShapingJob& job) {
        return shape_run_show(registry, *job.face, job.text, job.size, word_shows);
    });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ShapedShow& show = *jobs[i].entry;
        show.queued = false;
        if (show.ready) continue;
        show.shaped = std::move(shaped[i]);
        show.ready = true;
    }
}

WriterResult<bool> PdfDocumentWriter::write_text_run(std::string& content, std::string_view font_name,
                                                     canvas::I32F32 font_size, canvas::Pt page_height,
                                                     const TextPlacement& placement, canvas::Pt x,
                                                     std::string_view text, const EncodedShow* override_show,
                                                     DeferredText* deferred_text) {
    const ResolvedFontName* resolved = nullptr;
    if (deferred_text != nullptr) {
        // The writer's thread resolved the page's fonts before handing the page out.
        auto known = resolved_font_names_.find(font_name);
        QM_VERIFY(known != resolved_font_names_.end());
        resolved = &known->second;
    } else {
        resolved = known_font(font_name);
        if (resolved == nullptr) {
            TRY(resolve_font(font_name));
            resolved = known_font(font_name);
            QM_VERIFY(resolved != nullptr);
        }
    }
    FontResource& font = *resolved->font;
    append_font_selection(content, font.resource_name, font_size);
    content += text_matrix_factors(placement);
    append_pdf_length(content, x);
    append_text_position_tail(content, placement, font_size, page_height);
    write_string_bytes(content, font, resolved->key, font_size, placement, font_name, text, override_show,
                       deferred_text);
    content += "ET\n";
    return true;
}

void PdfDocumentWriter::write_string_bytes(std::string& content, FontResource& font, std::string_view font_key,
                                           canvas::I32F32 font_size, const TextPlacement& placement,
                                           std::string_view font_name, std::string_view text,
                                           const EncodedShow* override_show, DeferredText* deferred_text) {
    // On a worker nothing of the writer changes here: the changes are kept for the writer's thread.
    const auto take_effect = [&](TextEffect effect) {
        if (deferred_text != nullptr)
            deferred_text->effects.push_back(std::move(effect));
        else
            apply_text_effect(effect, nullptr);
    };
    WorkerShows* worker_shows = deferred_text != nullptr ? deferred_text->worker_shows : nullptr;
    // A worker hands on a glyph's text unless it handed on one already, which is then in the font.
    const auto take_glyph_text = [&](std::uint16_t glyph, std::string_view glyph_text) {
        if (worker_shows != nullptr) {
            fonts::GlyphSet& given = worker_shows->glyphs_with_text[&font];
            if (given.contains(glyph)) return;
            // An empty text needs no copy to outlive the worker's shows.
            if (!glyph_text.empty()) {
                given.insert(glyph);
                glyph_text = worker_shows->handed_texts.emplace_back(glyph_text);
            }
        }
        take_effect(GlyphTextUse{&font, glyph, glyph_text});
    };
    if (font.composite && override_show != nullptr) {
        if (override_show->glyph_texts) take_effect(ListedGlyphTexts{&font, override_show->glyph_texts.get()});
        if (override_show->show) content += *override_show->show;
        return;
    }
    if (font.composite && options_.shaped_text() && font.face != nullptr && font_registry_) {
        std::string& key = deferred_text != nullptr ? deferred_text->key_scratch : shaped_key_scratch_;
        assign_shaped_run_cache_key(key, font_key, canvas::Pt{font_size}, text);
        bool shown = false;
        if (worker_shows != nullptr) {
            auto own = worker_shows->shows.find(key);
            if (own == worker_shows->shows.end())
                own = worker_shows->shows
                          .emplace(key, shape_run_show(*font_registry_, *font.face, text, font_size,
                                                       &worker_shows->word_shows))
                          .first;
            const EncodedShow& shaped = own->second;
            shown = shaped.show != nullptr;
            if (shown) {
                content += *shaped.show;
                for (const auto& [glyph, glyph_text] : *shaped.glyph_texts) take_glyph_text(glyph, glyph_text);
            }
        } else {
            // The show is written before the effect, which may let the cache entry go.
            auto it = shaped_show_cache_.find(key);
            if (it != shaped_show_cache_.end() && it->second.ready) {
                shown = it->second.shaped.show != nullptr;
                if (shown) content += *it->second.shaped.show;
                take_effect(ShownRun{&it->first, &it->second, &font});
            } else {
                ShapedRun shaped{key, shape_run_show(*font_registry_, *font.face, text, font_size, word_shows_.get()),
                                 &font};
                shown = shaped.shaped.show != nullptr;
                if (shown) content += *shaped.shaped.show;
                take_effect(std::move(shaped));
            }
        }
        if (shown) return;
    }
    if (font.composite) {
        // A character the face has no glyph for is left out and its pen advance kept as a TJ
        // adjustment, as in shaped runs: a .notdef code would draw the missing-glyph box and
        // stand for no text. Runs without one keep the plain string.
        std::string codes;
        std::string items;
        bool left_out = false;
        const std::string_view rest = text.substr(leading_marker_bytes(text));
        const fonts::FaceTables* tables = font.face != nullptr ? font.face->tables() : nullptr;
        const auto close_codes = [&] {
            if (codes.empty()) return;
            if (!items.empty()) items += ' ';
            items += '<' + codes + '>';
            codes.clear();
        };
        fonts::for_each_char(rest, [&](char32_t cp, std::size_t at, std::size_t length) {
            if (fonts::shows_nothing(cp)) return;
            std::uint16_t glyph = 0;
            if (auto known = font.glyph_of_char.find(cp); known != font.glyph_of_char.end()) {
                glyph = known->second;
            } else {
                glyph = tables ? fonts::face_cmap_glyph(tables->cmap, tables->dir.font_data, cp).value_or(0) : 0;
                // The memo belongs to the writer's thread.
                if (deferred_text == nullptr) font.glyph_of_char.emplace(cp, glyph);
            }
            if (glyph == 0) {
                left_out = true;
                close_codes();
                const std::int32_t advance = tables ? tables->advance(0) : 0;
                if (advance == 0) return;
                if (!items.empty()) items += ' ';
                items += format_tj_adjustment(-std::int64_t{advance}, tables->units_per_em);
                return;
            }
            append_hex_digits(codes, glyph, 4);
            take_glyph_text(glyph, rest.substr(at, length));
        });
        if (!left_out) {
            content += '<' + codes + "> Tj\n";
            return;
        }
        close_codes();
        content += '[' + items + "] TJ\n";
        return;
    }
    const WinAnsiLiteral literal = encode_winansi_literal(text);
    if (literal.lossy > 0 || literal.fallback > 0)
        take_effect(WinAnsiReport{std::string(font_name), text, literal.lossy, literal.fallback, !placement.matrix});
    content += '(';
    content += literal.bytes;
    content += ") Tj\n";
}

void PdfDocumentWriter::apply_text_effect(TextEffect& effect, std::vector<const std::string*>* retired) {
    const auto show_run = [&](const std::string* key, ShapedShow& entry, FontResource& font) {
        if (entry.shaped.show) {
            if (!entry.written)
                for (const auto& [glyph, glyph_text] : *entry.shaped.glyph_texts)
                    add_glyph_text(font.glyph_texts, glyph, glyph_text);
            entry.written = true;
        }
        // A run drawn again after its counted draws is shaped again, to the same show.
        if (entry.draws_left == 0 || --entry.draws_left != 0 || entry.queued) return;
        if (retired != nullptr)
            retired->push_back(key);
        else
            shaped_show_cache_.erase(shaped_show_cache_.find(*key));
    };
    std::visit(
        [&](auto& change) {
            using Change = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<Change, ShownRun>) {
                show_run(change.key, *change.entry, *change.font);
            } else if constexpr (std::is_same_v<Change, ShapedRun>) {
                auto [it, added] = shaped_show_cache_.try_emplace(std::move(change.key));
                if (!it->second.ready) {
                    it->second.shaped = std::move(change.shaped);
                    it->second.ready = true;
                }
                show_run(&it->first, it->second, *change.font);
            } else if constexpr (std::is_same_v<Change, GlyphTextUse>) {
                add_glyph_text(change.font->glyph_texts, change.glyph, change.text);
            } else if constexpr (std::is_same_v<Change, ListedGlyphTexts>) {
                for (const auto& [glyph, glyph_text] : *change.texts) add_glyph_text(change.font->glyph_texts, glyph, glyph_text);
            } else {
                report_winansi_events(change.font_name, change.text, change.lossy, change.fallback, change.flat);
            }
        },
        effect);
}

void PdfDocumentWriter::report_winansi_events(std::string_view font_name, std::string_view text, std::uint32_t lossy,
                                              std::uint32_t fallback, bool flat) {
    if (!jit_log_ || (lossy == 0 && fallback == 0)) return;
    const std::string sample = truncate_with_ellipsis(text, kEventSampleCharacters);
    if (lossy > 0) {
        jit_log_->write_line(trace::JsonLine("pdf.winansi.lossy")
                                 .text("font", font_name)
                                 .number("replaced", lossy)
                                 .text("sample", sample)
                                 .finish());
        jit_log_->add_count("pdf.winansi.lossy", lossy);
    }
    if (fallback > 0) {
        jit_log_->write_line(trace::JsonLine("pdf.winansi.fallback")
                                 .text("font", font_name)
                                 .number("fallbacks", fallback)
                                 .text("sample", sample)
                                 .finish());
        jit_log_->add_count("pdf.winansi.fallback", fallback);
        if (flat) {
            jit_log_->write_line(trace::JsonLine("jit.known_loss")
                                     .text("code", "FONT_FALLBACK_USED")
                                     .text("font", font_name)
                                     .number("fallbacks", fallback)
                                     .text("sample", sample)
                                     .finish());
            jit_log_->add_count("jit.known_loss.font_fallback_used", fallback);
        }
    }
}

WriterResult<Unit> PdfDocumentWriter::write_text_command(ContentState& state, const canvas::CanvasCommand& command,
                                                         std::uint32_t index) {
    if (const auto* run = command.get_if<canvas::DrawGlyphRun>()) {
        write_glyph_run(state, *run);
        return Unit{};
    }
    if (const auto* run = command.get_if<canvas::DrawSyntheticBoldGlyphRun>()) {
        write_synthetic_bold_glyph_run(state, *run);
        return Unit{};
    }
    TextPlacement placement;
    canvas::Pt x;
    std::string_view text;
    if (const auto* plain = command.get_if<canvas::DrawString>()) {
        placement.y = plain->y;
        x = plain->x;
        text = plain->text;
    } else {
        const auto& transformed = command.get<canvas::DrawStringTransformed>();
        placement = {true, transformed.m00, transformed.m01, transformed.m10, transformed.m11, transformed.y};
        x = transformed.x;
        text = transformed.text;
    }
    const CompiledTextOverride* entry = state.active_override;
    const EncodedShow* override_show = nullptr;
    if (entry != nullptr) {
        x = entry->x;
        text = entry->text ? std::string_view(*entry->text) : std::string_view();
        if (entry->encoded_show) override_show = &*entry->encoded_show;
    }
    const std::size_t start = state.content.size();
    const bool written = TRY(write_text_run(state.content, state.font_name, state.font_size, state.page_height,
                                            placement, x, text, override_show, state.deferred_text));
    if (written && entry != nullptr && state.text_slot_sink != nullptr) {
        state.text_slot_sink->push_back({placement.matrix, placement.m00, placement.m01, placement.m10, placement.m11,
                                         placement.y, state.font_name, index, state.font_size,
                                         saturating_u32(start), saturating_u32(state.content.size())});
    }
    return Unit{};
}

std::optional<std::string> PdfDocumentWriter::type3_font_for_glyph(std::string_view font_name, std::uint16_t glyph_id,
                                                                   std::uint32_t stroke_ratio) {
    if (glyph_id == 0 || !font_registry_) return std::nullopt;
    std::string canonical = lookup_registered_font(font_registry_.get(), font_name);
    if (!fonts::font_glyph_outline(*font_registry_, canonical, glyph_id)) return std::nullopt;
    Type3FontKey key{fonts::normalize_font_family_key(canonical), static_cast<std::uint8_t>(glyph_id / kGlyphsPerType3Font),
                     stroke_ratio};
    auto it = type3_fonts_.find(key);
    if (it == type3_fonts_.end()) {
        Type3FontResource resource{"T3F" + std::to_string(type3_counter_++), std::move(canonical),
                                   next_object_number(), {}};
        it = type3_fonts_.emplace(std::move(key), std::move(resource)).first;
    }
    it->second.glyphs.insert(glyph_id);
    return it->second.resource_name;
}

void PdfDocumentWriter::write_glyph_run(ContentState& state, const canvas::DrawGlyphRun& run) {
    // The pen moves in PDF orientation: an advance's y moves the next glyph up the page.
    canvas::Pt pen_x = run.x;
    canvas::Pt pen_y = canvas::pt_from_milli(flipped_milli(state.page_height, run.y));
    const std::string linear = factor_text(run.m00) + " " + factor_text(run.m01) + " " + factor_text(run.m10) + " " +
                               factor_text(run.m11) + " ";
    for (std::size_t i = 0; i < run.glyph_ids.size(); ++i) {
        const std::uint16_t glyph = run.glyph_ids[i];
        if (auto name = type3_font_for_glyph(state.font_name, glyph, 0))
            append_type3_show(state.content, *name, state.font_size,
                              linear + length_text(pen_x) + " " + length_text(pen_y), glyph);
        if (i < run.advances.size()) {
            pen_x = milli_sum(pen_x, run.advances[i].first);
            pen_y = milli_sum(pen_y, run.advances[i].second);
        }
    }
}

void PdfDocumentWriter::write_synthetic_bold_glyph_run(ContentState& state,
                                                       const canvas::DrawSyntheticBoldGlyphRun& run) {
    const std::int64_t stroke = std::max<std::int64_t>(canvas::pt_to_milli(canvas::pt_max(run.stroke_width, {})), 0);
    const std::int64_t size = std::max<std::int64_t>(canvas::pt_to_milli(canvas::pt_max(canvas::Pt{state.font_size}, {})), 0);
    std::uint32_t ratio = 0;
    if (stroke != 0 && size != 0)
        ratio = saturating_u32(static_cast<std::uint64_t>((static_cast<i128>(stroke) * 1000000 + size / 2) / size));
    // The pen stays in canvas orientation: an advance's y moves down, an offset's y moves up.
    canvas::Pt pen_x = run.x;
    canvas::Pt pen_y = run.y;
    for (std::size_t i = 0; i < run.glyph_ids.size(); ++i) {
        const std::uint16_t glyph = run.glyph_ids[i];
        const canvas::PtPair offset = i < run.offsets.size() ? run.offsets[i] : canvas::PtPair{};
        if (auto name = type3_font_for_glyph(state.font_name, glyph, ratio)) {
            const canvas::Pt x = milli_sum(pen_x, offset.first);
            const canvas::Pt y = milli_sum(canvas::pt_from_milli(flipped_milli(state.page_height, pen_y)), offset.second);
            append_type3_show(state.content, *name, state.font_size, "1 0 0 1 " + length_text(x) + " " + length_text(y),
                              glyph);
        }
        if (i < run.advances.size()) {
            pen_x = milli_sum(pen_x, run.advances[i].first);
            pen_y = milli_sum(pen_y, run.advances[i].second);
        }
    }
}

WriterResult<Unit> PdfDocumentWriter::write_font_file_stream(std::uint32_t number, std::span<const std::uint8_t> program,
                                                             std::optional<std::span<const std::uint8_t>> compressed,
                                                             bool opentype, std::uint32_t source_length, bool subset,
                                                             std::uint32_t subset_glyphs) {
    std::string entries = "/Length1 " + std::to_string(program.size());
    if (opentype) entries += " /Subtype /OpenType";
    stats_.font_program_source_bytes = saturating_add(stats_.font_program_source_bytes, source_length);
    stats_.font_program_subset_bytes = saturating_add(stats_.font_program_subset_bytes, saturating_u32(program.size()));
    std::span<const std::uint8_t> data = program;
    if (subset) {
        stats_.font_program_subsets = saturating_add(stats_.font_program_subsets, 1u);
        stats_.font_program_subset_glyphs = saturating_add(stats_.font_program_subset_glyphs, subset_glyphs);
        if (compressed && compressed->size() < program.size()) {
            entries += " /Filter /FlateDecode";
            stats_.font_program_compressed = saturating_add(stats_.font_program_compressed, 1u);
            data = *compressed;
        }
    }
    stats_.font_program_encoded_bytes = saturating_add(stats_.font_program_encoded_bytes, saturating_u32(data.size()));
    return write_raw_stream_object(number, entries, bytes_as_text(data));
}

}  // namespace qm::pdf
