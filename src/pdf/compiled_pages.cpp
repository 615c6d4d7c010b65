// Compiled-flow pages on the writer: programs built from rendered pages, records assembled from
// them or rendered in full, and the queue of pages encoded on workers and written in page order.

#include <algorithm>
#include <chrono>

#include "base/numeric.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "pdf/compiled_flow.h"
#include "pdf/content_state.h"
#include "pdf/font_names.h"
#include "pdf/page_encoding.h"
#include "pdf/page_framing.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

// The queue is written out at whichever limit comes first, so that raw page content does not
// pile up; both limits are fixed, which keeps the output the same for any worker count.
constexpr std::size_t kMaxPendingPages = 512;
constexpr std::size_t kMaxPendingRawBytes = std::size_t{4} << 20;

std::uint64_t elapsed_ns(std::chrono::steady_clock::time_point since) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count());
}

TextPlacement slot_placement(const PaintSlot& slot) {
    return {slot.transformed, slot.m00, slot.m01, slot.m10, slot.m11, slot.y};
}

}  // namespace

WriterResult<Unit> PdfDocumentWriter::write_compiled_text_slots(const PageKey& key,
                                                                const std::vector<canvas::CanvasCommand>& commands,
                                                                std::span<const CompiledTextOverride> overrides,
                                                                const EncodedPageStream* encoded) {
    const auto started = std::chrono::steady_clock::now();
    const bool tagged = emits_tagged_structure(options_.pdf_profile);
    std::shared_ptr<const PaintProgram> program;
    if (!tagged) {
        std::shared_lock read(compiled_flow_cache_->lock);
        if (auto found = compiled_flow_cache_->programs.find(key); found != compiled_flow_cache_->programs.end())
            program = found->second;
    }
    const canvas::PageInfo info =
        program ? program_page_info(*program, commands, page_size_.width, page_size_.height)
                : canvas::page_info_from_commands(commands, page_size_.width, page_size_.height);
    const canvas::Pt height = info.height;
    const std::uint32_t node = current_page_tree_node();
    const std::uint32_t content_object = reserve_object_numbers(2);
    open_page_tree_node_->kids.push_back(content_object + 1);
    const std::uint32_t page_index = next_page_index();
    auto merge_glyphs = [this](std::string_view font_name, const GlyphTextList& texts) {
        const ResolvedFontName* known = known_font(font_name);
        if (known == nullptr) return false;
        for (const auto& [glyph, text] : texts) add_glyph_text(known->font->glyph_texts, glyph, text);
        return true;
    };
    PageEncodeJob job;
    if (encoded) {
        // The record's slot glyphs are linked once all its pages are written.
        if (program && program->fonts)
            for (const std::string& font : *program->fonts) TRY(resolve_font(font));
        compiled_flow_.parallel_pages = saturating_add(compiled_flow_.parallel_pages, 1u);
        compiled_flow_.worker_encoded_pages = saturating_add(compiled_flow_.worker_encoded_pages, 1u);
        job = *encoded;
    } else if (tagged) {
        std::string content =
            TRY(write_page_content(commands, {info.width, height}, true, page_index, overrides, nullptr));
        job = apply_top_anchored_scale(apply_page_transform(std::move(content), info), info.media_height);
    } else if (program) {
        if (program->fonts)
            for (const std::string& font : *program->fonts) TRY(resolve_font(font));
        const std::optional<ProgramMisfit> misfit = program_misfit(*program, overrides);
        if (!misfit) {
            compiled_flow_.parallel_pages = saturating_add(compiled_flow_.parallel_pages, 1u);
            job = CompiledPageJob{program, {overrides.begin(), overrides.end()}, info};
        } else {
            compiled_flow_.fallback_pages = saturating_add(compiled_flow_.fallback_pages, 1u);
            std::uint32_t& reason = *misfit == ProgramMisfit::Count     ? compiled_flow_.reject_count_pages
                                    : *misfit == ProgramMisfit::Shape   ? compiled_flow_.reject_shape_pages
                                    : *misfit == ProgramMisfit::Command ? compiled_flow_.reject_command_pages
                                                                        : compiled_flow_.reject_transform_pages;
            reason = saturating_add(reason, 1u);
            if (*misfit == ProgramMisfit::Count)
                return make_err(
                    WriterIoError::invalid_input("compiled flow page bindings do not match its PDF paint program"));
            // Serial assembly through the text-run writer, so glyphs and encoding losses are recorded.
            std::string content;
            content.reserve(program->capacity_hint);
            for (std::size_t i = 0; i < program->slots.size(); ++i) {
                const PaintSlot& slot = program->slots[i];
                const CompiledTextOverride& o = overrides[i];
                content += *program->segments[i];
                if (slot.command_index != o.command_index || slot.transformed != o.transformed)
                    return make_err(
                        WriterIoError::invalid_input("compiled flow text binding targets a different PDF paint slot"));
                const bool empty = o.encoding_kind == kTextNotEncodable;
                if (slot.composite && !empty && o.encoded_show && o.encoded_show->glyph_texts &&
                    !merge_glyphs(slot.font_name, *o.encoded_show->glyph_texts))
                    return make_err(WriterIoError::invalid_data("compiled flow text slot font could not be linked"));
                const std::string_view text = empty || !o.text ? std::string_view() : std::string_view(*o.text);
                TRY(write_text_run(content, slot.font_name, slot.font_size, height, slot_placement(slot), o.x,
                                   text, empty || !o.encoded_show ? nullptr : &*o.encoded_show));
            }
            content += *program->segments.back();
            job = apply_top_anchored_scale(apply_page_transform(std::move(content), info), info.media_height);
        }
    } else {
        std::vector<CompiledTextSlot> captures;
        std::string content =
            TRY(write_page_content(commands, {info.width, height}, true, page_index, overrides, &captures));
        if (captures.size() != overrides.size())
            return make_err(WriterIoError::invalid_data("compiled flow page did not render every bound text slot"));
        auto built = std::make_shared<PaintProgram>();
        std::size_t previous_end = 0;
        for (std::size_t i = 0; i < captures.size(); ++i) {
            const CompiledTextSlot& c = captures[i];
            if (c.content_start < previous_end || c.content_end < c.content_start || c.content_end > content.size() ||
                c.command_index != overrides[i].command_index)
                return make_err(WriterIoError::invalid_data("compiled flow page produced invalid text slot boundaries"));
            const std::string font_key =
                fonts::normalize_font_family_key(lookup_registered_font(font_registry_.get(), c.font_name));
            if (!fonts_by_name_.contains(font_key)) TRY(resolve_font(c.font_name));
            auto font = fonts_by_name_.find(font_key);
            if (font == fonts_by_name_.end())
                return make_err(WriterIoError::invalid_data("compiled flow text slot font could not be linked"));
            built->segments.push_back(std::make_shared<const std::string>(content.substr(previous_end, c.content_start - previous_end)));
            const TextPlacement placement{c.transformed, c.m00, c.m01, c.m10, c.m11, c.y};
            PaintSlot slot;
            slot.transformed = c.transformed;
            slot.command_index = c.command_index;
            slot.font_name = c.font_name;
            slot.font_size = c.font_size;
            slot.y = c.y;
            slot.m00 = c.m00, slot.m01 = c.m01, slot.m10 = c.m10, slot.m11 = c.m11;
            slot.prefix = std::make_shared<const std::string>("BT\n/" + font->second.resource_name + " " +
                                                              length_text(canvas::Pt{c.font_size}) + " Tf\n" +
                                                              text_matrix_factors(placement));
            slot.suffix = std::make_shared<const std::string>(text_position_tail(placement, c.font_size, height));
            slot.composite = font->second.composite;
            built->slots.push_back(std::move(slot));
            previous_end = c.content_end;
        }
        built->segments.push_back(std::make_shared<const std::string>(content.substr(previous_end)));
        built->fonts = std::make_shared<const std::vector<std::string>>(scan_command_fonts(commands));
        built->cacheable = compiled_text_slot_layout(commands).has_value();
        built->capacity_hint = saturating_u32(content.size() + 256);
        built->page_info = info;
        built->fallback_width = page_size_.width;
        built->fallback_height = page_size_.height;
        built->command_count = commands.size();
        job = apply_top_anchored_scale(apply_page_transform(std::move(content), info), info.media_height);
        if (!tagged) {
            std::unique_lock write(compiled_flow_cache_->lock);
            compiled_flow_cache_->programs.emplace(key, std::move(built));
        }
    }
    compiled_flow_.shader_ns = saturating_add(compiled_flow_.shader_ns, elapsed_ns(started));
    return queue_page({std::move(job), content_object, content_object + 1, node, page_index, info});
}

PageEncodeSettings PdfDocumentWriter::page_encode_settings() const noexcept {
    return {options_.compress_streams, options_.compression_min_bytes, options_.compact_compression};
}

std::uint32_t PdfDocumentWriter::next_page_index() const noexcept {
    return saturating_u32(page_objects_.size() + pending_pages_.size());
}

WriterResult<Unit> PdfDocumentWriter::queue_page(PendingPageEncode page, std::size_t encoded_raw_bytes) {
    pending_raw_bytes_ += encoded_raw_bytes;
    if (const auto* raw = std::get_if<std::string>(&page.job)) pending_raw_bytes_ += raw->size();
    pending_pages_.push_back(std::move(page));
    if (pending_pages_.size() >= kMaxPendingPages || pending_raw_bytes_ >= kMaxPendingRawBytes)
        return encode_pages_parallel();
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::write_compiled_record(
    const canvas::Document& display, std::uint32_t document_index, std::uint32_t program_identity,
    std::span<const std::vector<CompiledTextOverride>> page_overrides,
    const std::optional<std::vector<EncodedPageStream>>& encoded_pages, std::span<const SlotFontUse> slot_fonts) {
    if (page_overrides.size() != display.pages.size())
        return make_err(
            WriterIoError::invalid_input("compiled flow override page count does not match its display document"));
    if (encoded_pages && encoded_pages->size() != display.pages.size())
        return make_err(
            WriterIoError::invalid_input("compiled flow encoded page count does not match its display document"));
    TRY(check_page_size(display.page_size));
    TRY(check_embedded_font_requirements(display.pages, font_registry_.get(), options_));
    TRY(begin_job_record(saturating_u32(display.pages.size())));
    begin_document(document_index);
    for (std::uint32_t page = 0; page < display.pages.size(); ++page)
        TRY(write_compiled_text_slots(PageKey{program_identity, page}, display.pages[page].commands,
                                      page_overrides[page], encoded_pages ? &(*encoded_pages)[page] : nullptr));
    return link_slot_fonts(slot_fonts);
}

WriterResult<Unit> PdfDocumentWriter::link_slot_fonts(std::span<const SlotFontUse> slot_fonts) {
    for (const SlotFontUse& use : slot_fonts) {
        const ResolvedFontName* known = known_font(use.font);
        if (known == nullptr)
            return make_err(WriterIoError::invalid_data("compiled flow text slot font could not be linked"));
        if (!use.glyph_texts) continue;
        FontResource* font = known->font;
        for (const auto& [glyph, text] : *use.glyph_texts)
            if (font->slot_glyphs_linked.insert(glyph)) add_glyph_text(font->glyph_texts, glyph, text);
    }
    return Unit{};
}

std::shared_ptr<const CompiledFlowCache> PdfDocumentWriter::compiled_flow_snapshot() const {
    auto snapshot = std::make_shared<CompiledFlowCache>();
    {
        std::shared_lock read(compiled_flow_cache_->lock);
        for (const auto& [key, program] : compiled_flow_cache_->programs)
            if (program->cacheable) snapshot->programs.emplace(key, program);
    }
    std::vector<const FontResource*> fonts;
    fonts.reserve(fonts_by_name_.size());
    for (const auto& [key, font] : fonts_by_name_) fonts.push_back(&font);
    std::stable_sort(fonts.begin(), fonts.end(),
                     [](const FontResource* a, const FontResource* b) { return a->number < b->number; });
    for (const FontResource* font : fonts)
        snapshot->font_links.push_back(
            {font->canonical_name, font->number, std::make_shared<const GlyphTexts>(font->glyph_texts)});
    return snapshot;
}

WriterResult<Unit> PdfDocumentWriter::seed_compiled_flow_cache(const CompiledFlowCache& snapshot) {
    QM_VERIFY(next_page_index() == 0);
    bool names_hold = true;
    for (const FontLinkRecord& link : snapshot.font_links) {
        TRY(resolve_font(link.name));
        FontResource& font =
            fonts_by_name_.at(fonts::normalize_font_family_key(lookup_registered_font(font_registry_.get(), link.name)));
        names_hold = names_hold && font.number == link.number;
        if (link.glyph_texts)
            for (const auto& [glyph, text] : *link.glyph_texts) add_glyph_text(font.glyph_texts, glyph, text);
    }
    // Programs whose font names would mean other fonts here are not taken.
    if (!names_hold) return Unit{};
    auto seeded = std::make_shared<CompiledFlowCache>();
    {
        std::shared_lock read(snapshot.lock);
        seeded->programs = snapshot.programs;
    }
    compiled_flow_cache_ = std::move(seeded);
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::encode_pages_parallel() {
    if (pending_pages_.empty()) return Unit{};
    std::vector<PendingPageEncode> batch = std::move(pending_pages_);
    pending_pages_.clear();
    pending_raw_bytes_ = 0;
    const PageEncodeSettings settings = page_encode_settings();
    const auto encode_started = std::chrono::steady_clock::now();
    const bool all_encoded = std::all_of(batch.begin(), batch.end(), [](const PendingPageEncode& page) {
        return std::holds_alternative<EncodedPageStream>(page.job);
    });
    // Pages that came encoded are written from their jobs; the others are dealt one at a time, so
    // that a worker that is held up keeps only the page it has.
    std::vector<WriterResult<EncodedPageStream>> results;
    if (!all_encoded)
        results = parallel_map_dealt(std::span<const PendingPageEncode>(batch), [&settings](std::uint32_t, const PendingPageEncode& page) {
            return run_page_encode_task(settings, page.job);
        });
    compiled_flow_.pipeline_ns = saturating_add(compiled_flow_.pipeline_ns, elapsed_ns(encode_started));
    for (const auto& result : results)
        if (result.is_err()) return make_err(result.error());
    const auto write_started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const PendingPageEncode& page = batch[i];
        const EncodedPageStream& encoded = all_encoded ? std::get<EncodedPageStream>(page.job) : results[i].value();
        stats_.content_stream_raw_bytes =
            saturating_add(stats_.content_stream_raw_bytes, saturating_u32(encoded.raw_length));
        stats_.content_stream_encoded_bytes =
            saturating_add(stats_.content_stream_encoded_bytes, saturating_u32(encoded.data->size()));
        if (encoded.flate) stats_.content_stream_compressed = saturating_add(stats_.content_stream_compressed, 1u);
        TRY(write_raw_stream_object(page.content_object, encoded.flate ? "/Filter /FlateDecode" : "", *encoded.data));
        page_content_lengths_.push_back(saturating_u32(encoded.raw_length));
        stats_.page_content_streams = saturating_add(stats_.page_content_streams, 1u);
        TRY(write_page_object(page.page_tree_node, std::to_string(page.content_object) + " 0 R", page.page_object,
                              page.page_index, page.page_info));
    }
    compiled_flow_.write_ns = saturating_add(compiled_flow_.write_ns, elapsed_ns(write_started));
    return Unit{};
}

}  // namespace qm::pdf
