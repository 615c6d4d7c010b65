#include "pdf/pdf_document_writer.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>

#include "base/free_memory.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "base/stop_request.h"
#include "codec/deflate.h"
#include "pdf/content_state.h"
#include "pdf/font_names.h"
#include "pdf/page_encoding.h"
#include "pdf/page_framing.h"
#include "pdf/pdf_format.h"
#include "pdf/vt_parts.h"

namespace qm::pdf {

namespace {

constexpr std::uint32_t kFirstFreeObject = 4;
constexpr std::uint32_t kStreamCompressionEffort = 64;
constexpr std::string_view kBinaryComment = "%\xE2\xE3\xCF\xD3\n";
// Pages may differ from the writer's page size by this much (0.01 pt).
constexpr std::int64_t kPageSizeToleranceMilli = 10;
// Runs are shaped ahead for this many pages at a time: enough work to share out among the
// workers, while a long document never holds the shows of all its pages at once.
constexpr std::size_t kPagesShapedAhead = 16;
// Each worker shaping and writing a part takes at least this many of its pages: with one page
// each the writing thread, which prepares them one after another, is no faster, and every
// further worker keeps a heap of its own, most of it from shaping the part's runs.
constexpr std::size_t kPartPagesPerWorker = 2;

// The workers that write a part of `pages` pages: at most the caller's own count.
std::uint32_t part_worker_count(std::size_t pages) {
    const std::size_t wanted = std::max<std::size_t>((pages + kPartPagesPerWorker - 1) / kPartPagesPerWorker, 1);
    return static_cast<std::uint32_t>(std::min<std::size_t>(wanted, spawn_worker_count()));
}

std::string_view header_line(PdfVersion version) {
    switch (version) {
        case PdfVersion::V1_6: return "%PDF-1.6\n";
        case PdfVersion::V1_7: return "%PDF-1.7\n";
        case PdfVersion::V2_0: return "%PDF-2.0\n";
    }
    QM_PANIC("unknown PDF version");
}

bool size_differs(canvas::Pt a, canvas::Pt b) {
    return canvas::pt_to_milli(canvas::pt_abs(canvas::pt_sub(a, b))) > kPageSizeToleranceMilli;
}

}  // namespace

PdfDocumentWriter::PdfDocumentWriter(PdfSink& sink, canvas::Size page_size,
                                     std::shared_ptr<const fonts::FontRegistry> font_registry,
                                     PdfDocumentOptions options, std::shared_ptr<trace::EventLog> jit_log,
                                     std::shared_ptr<trace::EventLog> perf_log)
    : sink_(&sink),
      options_(std::move(options)),
      page_size_(page_size),
      font_registry_(std::move(font_registry)),
      jit_log_(std::move(jit_log)),
      perf_log_(std::move(perf_log)),
      compiled_flow_cache_(std::make_shared<CompiledFlowCache>()) {}

PdfDocumentWriter::~PdfDocumentWriter() = default;

WriterResult<PdfDocumentWriter> PdfDocumentWriter::begin(PdfSink& sink, canvas::Size page_size,
                                                         std::shared_ptr<const fonts::FontRegistry> font_registry,
                                                         const PdfDocumentOptions& options,
                                                         std::shared_ptr<trace::EventLog> jit_log,
                                                         std::shared_ptr<trace::EventLog> perf_log) {
    PdfDocumentOptions copy = options;
    if (forces_pdf_version(copy.pdf_profile)) copy.pdf_version = default_pdf_version(copy.pdf_profile);
    TRY(validate_profile_options(copy));
    PdfDocumentWriter writer(sink, page_size, std::move(font_registry), std::move(copy), std::move(jit_log),
                             std::move(perf_log));
    writer.identity_hashing_ = uses_identity_hash(writer.options_.pdf_profile);
    TRY(writer.write_bytes(header_line(writer.options_.pdf_version)));
    TRY(writer.write_bytes(kBinaryComment));
    if (writer.options_.pdf_vt_job)
        for (std::uint32_t r = 0; r < writer.options_.pdf_vt_job->records.size(); ++r)
            for (const PdfVtDocument& document : writer.options_.pdf_vt_job->records[r].documents)
                writer.vt_job_documents_.push_back({r, document.id, document.metadata});
    writer.next_object_number_ = kCatalogObject;
    writer.xref_offsets_.assign(1, 0);
    writer.reserve_object_numbers(kFirstFreeObject - kCatalogObject);
    if (writer.options_.pdf_profile == PdfProfile::PdfVt1) {
        writer.dpart_root_object_ = writer.next_object_number();
        writer.dpart_root_node_object_ = writer.next_object_number();
    }
    return writer;
}

// ---- object layer ---------------------------------------------------------------------------

WriterResult<Unit> PdfDocumentWriter::write_bytes(std::string_view bytes) {
    if (bytes.empty()) return Unit{};
    if (held_objects_) {
        held_objects_->bytes += bytes;
        return Unit{};
    }
    TRY(sink_->write_all(text_as_bytes(bytes)));
    if (identity_hashing_) identity_hash_.update(bytes);
    byte_offset_ += bytes.size();
    return Unit{};
}

std::uint32_t PdfDocumentWriter::next_object_number() { return reserve_object_numbers(1); }

std::uint32_t PdfDocumentWriter::reserve_object_numbers(std::uint32_t count) {
    const std::uint32_t first = next_object_number_;
    next_object_number_ = saturating_add(next_object_number_, count);
    if (xref_offsets_.size() < next_object_number_) xref_offsets_.resize(next_object_number_, 0);
    return first;
}

WriterResult<Unit> PdfDocumentWriter::record_offset(std::uint32_t number) {
    if (held_objects_) {
        held_objects_->starts.emplace_back(number, held_objects_->bytes.size());
        return Unit{};
    }
    return record_offset_at(number, byte_offset_);
}

WriterResult<Unit> PdfDocumentWriter::record_offset_at(std::uint32_t number, std::uint64_t offset) {
    // A classic cross-reference entry has ten digits; refuse to write an object it cannot locate.
    if (offset > kMaxXrefOffset)
        return make_err(WriterIoError::invalid_data("PDF output exceeds the 9999999999-byte cross-reference limit"));
    if (number < xref_offsets_.size()) xref_offsets_[number] = offset;
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::release_held_objects(const HeldObjects& objects) {
    for (const auto& [number, start] : objects.starts) TRY(record_offset_at(number, byte_offset_ + start));
    return write_bytes(objects.bytes);
}

WriterResult<Unit> PdfDocumentWriter::write_object(std::uint32_t number, std::string_view body) {
    TRY(record_offset(number));
    TRY(write_bytes(std::to_string(number) + " 0 obj\n"));
    TRY(write_bytes(body));
    return write_bytes("\nendobj\n");
}

WriterResult<Unit> PdfDocumentWriter::write_raw_stream_object(std::uint32_t number, std::string_view entries,
                                                              std::string_view data) {
    constexpr std::string_view kXObject = "/Type /XObject ";
    constexpr std::string_view kImage = "/Type /XObject /Subtype /Image ";
    std::string scoped_entries;
    if (options_.pdf_profile == PdfProfile::PdfVt1 && entries.starts_with(kXObject)) {
        const bool encapsulated = entries.starts_with(kImage) &&
                                  entries.find(" /Intent /RelativeColorimetric") != std::string_view::npos &&
                                  entries.find(" /SMask ") == std::string_view::npos;
        scoped_entries = std::string(entries) + " /GTS_Scope /File /GTS_Encapsulated " + (encapsulated ? "true" : "false");
        entries = scoped_entries;
    }
    TRY(record_offset(number));
    const std::string_view trimmed = trim_white_space(entries);
    const std::string length = std::to_string(data.size());
    std::string header;
    header.reserve(trimmed.size() + length.size() + 48);
    header += std::to_string(number);
    header += " 0 obj\n<< ";
    if (!trimmed.empty()) {
        header += trimmed;
        header += ' ';
    }
    header += "/Length ";
    header += length;
    header += " >>\nstream\n";
    TRY(write_bytes(header));
    TRY(write_bytes(data));
    return write_bytes("\nendstream\nendobj\n");
}

WriterResult<Unit> PdfDocumentWriter::write_stream_object(std::uint32_t number, std::string_view entries,
                                                          std::string_view data) {
    const std::optional<std::string> compressed = compress_stream_data(data);
    return write_encoded_stream_object(number, entries, data, compressed ? &*compressed : nullptr);
}

std::optional<std::string> PdfDocumentWriter::compress_stream_data(std::string_view data) {
    if (!options_.compress_streams || data.size() < options_.compression_min_bytes) return std::nullopt;
    stats_.content_stream_compressed = saturating_add(stats_.content_stream_compressed, 1u);
    return codec::zlib_compress_parallel_text(text_as_bytes(data), kStreamCompressionEffort);
}

std::optional<PdfDocumentWriter::CompressedCopy> PdfDocumentWriter::compress_tagged_copy(
    std::string_view stream, std::span<const std::pair<std::size_t, std::size_t>> names,
    std::span<const codec::DeflateStretch> known) {
    if (!options_.compress_streams || stream.size() < options_.compression_min_bytes) return std::nullopt;
    CompressedCopy compressed;
    if (known.empty()) {
        stats_.content_stream_compressed = saturating_add(stats_.content_stream_compressed, 1u);
        std::size_t from = 0;
        for (const auto& [at, size] : names) {
            compressed.stretches.push_back(
                codec::deflate_stretch(text_as_bytes(stream.substr(from, at - from)), kStreamCompressionEffort, false));
            from = at + size;
        }
        compressed.stretches.push_back(
            codec::deflate_stretch(text_as_bytes(stream.substr(from)), kStreamCompressionEffort, true));
        known = compressed.stretches;
    }
    QM_VERIFY(known.size() == names.size() + 1);
    std::vector<codec::DeflateStretch> coded_names;
    coded_names.reserve(names.size());
    std::vector<const codec::DeflateStretch*> parts{&known[0]};
    for (std::size_t i = 0; i < names.size(); ++i) {
        coded_names.push_back(codec::deflate_stretch(text_as_bytes(stream.substr(names[i].first, names[i].second)),
                                                     kStreamCompressionEffort, false));
        parts.push_back(&coded_names.back());
        parts.push_back(&known[i + 1]);
    }
    compressed.stream = codec::zlib_join_stretches_text(parts);
    return compressed;
}

WriterResult<Unit> PdfDocumentWriter::write_encoded_stream_object(std::uint32_t number, std::string_view entries,
                                                                  std::string_view data,
                                                                  const std::string* compressed) {
    stats_.content_stream_raw_bytes = saturating_add(stats_.content_stream_raw_bytes, saturating_u32(data.size()));
    stats_.content_stream_encoded_bytes = saturating_add(
        stats_.content_stream_encoded_bytes, saturating_u32(compressed != nullptr ? compressed->size() : data.size()));
    if (compressed == nullptr) return write_raw_stream_object(number, entries, data);
    const std::string_view trimmed = trim_white_space(entries);
    const std::string filtered =
        trimmed.empty() ? "/Filter /FlateDecode" : std::string(trimmed) + " /Filter /FlateDecode";
    return write_raw_stream_object(number, filtered, *compressed);
}

WriterResult<Unit> PdfDocumentWriter::write_icc_profile_stream(std::uint32_t number, std::uint8_t components,
                                                               std::span<const std::uint8_t> icc) {
    return write_raw_stream_object(number, "/N " + std::to_string(components), bytes_as_text(icc));
}

WriterResult<Unit> PdfDocumentWriter::write_name_tree(std::uint32_t root,
                                                      const std::map<std::string, std::uint32_t>& entries) {
    constexpr std::size_t kFanOut = 64;
    struct Node {
        std::string first, last;
        std::uint32_t object;
    };
    if (entries.empty()) return Unit{};
    auto limits = [](const std::string& first, const std::string& last) {
        return " /Limits [(" + escape_pdf_string_literal(first) + ") (" + escape_pdf_string_literal(last) + ")]";
    };
    std::vector<Node> level;
    const bool leaves_are_root = entries.size() <= kFanOut;
    auto it = entries.begin();
    while (it != entries.end()) {
        Node node{it->first, it->first, leaves_are_root ? root : next_object_number()};
        std::string names;
        for (std::size_t i = 0; i < kFanOut && it != entries.end(); ++i, ++it) {
            if (!names.empty()) names += ' ';
            names += "(" + escape_pdf_string_literal(it->first) + ") " + std::to_string(it->second) + " 0 R";
            node.last = it->first;
        }
        TRY(write_object(node.object,
                         "<< /Names [" + names + "]" + (leaves_are_root ? "" : limits(node.first, node.last)) + " >>"));
        level.push_back(std::move(node));
    }
    while (level.size() > 1) {
        const bool is_root = level.size() <= kFanOut;
        std::vector<Node> next;
        for (std::size_t start = 0; start < level.size(); start += kFanOut) {
            const std::size_t end = std::min(level.size(), start + kFanOut);
            Node node{level[start].first, level[end - 1].last, is_root ? root : next_object_number()};
            std::string kids;
            for (std::size_t i = start; i < end; ++i) {
                if (!kids.empty()) kids += ' ';
                kids += std::to_string(level[i].object) + " 0 R";
            }
            TRY(write_object(node.object,
                             "<< /Kids [" + kids + "]" + (is_root ? "" : limits(node.first, node.last)) + " >>"));
            next.push_back(std::move(node));
        }
        level = std::move(next);
    }
    return Unit{};
}

// ---- pages ----------------------------------------------------------------------------------

void PdfDocumentWriter::begin_document(std::uint32_t document_index) {
    current_document_ = document_index;
    first_structure_element_ = saturating_u32(structure_elements_.size());
    shaped_show_cache_.clear();
}

WriterResult<Unit> PdfDocumentWriter::check_page_size(canvas::Size size) const {
    if (size_differs(size.width, page_size_.width) || size_differs(size.height, page_size_.height))
        return make_err(WriterIoError::invalid_input("mixed page sizes are not supported in a single PDF stream"));
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::adopt_declared_language_and_title(const canvas::DocumentDeclarations& declared) {
    if (declarations_adopted_ || !emits_tagged_structure(options_.pdf_profile)) return Unit{};
    declarations_adopted_ = true;
    const auto adopt = [](std::optional<std::string>& setting, const std::optional<std::string>& found) {
        if ((!setting || trim_white_space(*setting).empty()) && found) setting = found;
    };
    adopt(options_.document_lang, declared.lang);
    adopt(options_.document_title, declared.title);
    return validate_language_and_title(options_);
}

WriterResult<Unit> PdfDocumentWriter::write_pages(const canvas::Document& document, std::uint32_t document_index,
                                                  const PreshapedRuns* preshaped) {
    return write_document_pages(document, document_index, preshaped, [](std::size_t) {});
}

WriterResult<Unit> PdfDocumentWriter::write_pages_releasing(canvas::Document& document, std::uint32_t document_index) {
    return write_document_pages(document, document_index, nullptr, [&document](std::size_t page) {
        std::vector<canvas::CanvasCommand>().swap(document.pages[page].commands);
        // The pages written lie in the heap of the thread that laid them out, where the workers
        // formatting the next pages cannot reuse them: the writer's peak would be every page
        // ever laid out rather than what it holds.
        if ((page + 1) % kPagesBetweenMemoryReturns == 0) return_free_heap_pages();
    });
}

WriterResult<Unit> PdfDocumentWriter::write_document_pages(const canvas::Document& document,
                                                           std::uint32_t document_index,
                                                           const PreshapedRuns* preshaped,
                                                           const std::function<void(std::size_t)>& page_rendered) {
    TRY(check_page_size(document.page_size));
    TRY(check_embedded_font_requirements(document.pages, font_registry_.get(), options_));
    TRY(adopt_declared_language_and_title(document.declared));
    TRY(begin_job_record(saturating_u32(document.pages.size())));
    begin_document(document_index);
    const std::span<const canvas::Page> pages(document.pages);
    count_document_runs(pages, kPagesShapedAhead, preshaped);
    // A stop request ends the document early; the caller reports it and discards the output.
    for (std::size_t first = 0; first < pages.size() && !stop_requested(); first += kPagesShapedAhead) {
        const std::span<const canvas::Page> part = pages.subspan(first, std::min(kPagesShapedAhead, pages.size() - first));
        const WorkerCountOverride workers(part_worker_count(part.size()));
        shape_document_runs(first / kPagesShapedAhead);
        const std::vector<PageScan> scans = scan_pages(part);
        if (formats_on_workers(scans)) {
            TRY(write_pages_on_workers(part, scans, first, page_rendered));
            continue;
        }
        for (std::size_t i = 0; i < part.size() && !stop_requested(); ++i) {
            const PageSlot slot = reserve_page_slot(scans[i].info, next_page_index());
            std::string content = TRY(render_page_content(part[i].commands, slot.page_index, slot.info));
            page_rendered(first + i);
            TRY(queue_page({std::move(content), slot.content_object, slot.content_object + 1, slot.node,
                            slot.page_index, slot.info}));
        }
    }
    // Callers go on with pages written by index, so the document ends with its queue written.
    return encode_pages_parallel();
}

bool PdfDocumentWriter::formats_on_workers(std::span<const PageScan> scans) {
    if (!std::all_of(scans.begin(), scans.end(), [](const PageScan& scan) { return scan.formats_on_worker; }))
        return false;
    // Registering resources ahead runs their commands twice: worth it only with workers to share.
    return spawn_worker_count() > 1 || std::none_of(scans.begin(), scans.end(), [](const PageScan& scan) {
               return std::any_of(scan.registrations.begin(), scan.registrations.end(), [](const auto& registration) {
                   return std::holds_alternative<std::uint32_t>(registration);
               });
           });
}

PdfDocumentWriter::PageSlot PdfDocumentWriter::reserve_page_slot(const canvas::PageInfo& info, std::uint32_t page_index) {
    PageSlot slot;
    slot.page_index = page_index;
    slot.info = info;
    slot.node = current_page_tree_node();
    slot.content_object = reserve_object_numbers(2);
    open_page_tree_node_->kids.push_back(slot.content_object + 1);
    return slot;
}

WriterResult<PdfDocumentWriter::PreparedPage> PdfDocumentWriter::prepare_page(const canvas::Page& page,
                                                                              const PageScan& scan,
                                                                              std::uint32_t page_index) {
    PreparedPage prepared{reserve_page_slot(scan.info, page_index), {}};
    ContentState state;
    state.page_width = scan.info.width;
    state.page_height = scan.info.height;
    state.page_index = page_index;
    held_objects_.emplace();
    const auto registered = [&]() -> WriterResult<Unit> {
        for (const auto& registration : scan.registrations) {
            if (const auto* command = std::get_if<std::uint32_t>(&registration)) {
                // Only the registration counts: the worker writes the operators again.
                TRY(write_command(state, page.commands[*command], *command));
                state.content.clear();
                continue;
            }
            const std::string_view name = std::get<std::string_view>(registration);
            if (known_font(name) != nullptr) continue;
            TRY(resolve_font(name));
            QM_VERIFY(known_font(name) != nullptr);
        }
        return Unit{};
    }();
    prepared.objects = std::move(*held_objects_);
    held_objects_.reset();
    TRY(registered);
    return prepared;
}

WriterResult<std::vector<PdfDocumentWriter::PreparedPage>> PdfDocumentWriter::prepare_pages(
    std::span<const canvas::Page> pages, std::span<const PageScan> scans, std::size_t first) {
    // Object numbers go to pages, fonts and resources in the order writing page by page gives
    // them; the objects written meanwhile are held, up to a bound, until their page is queued.
    std::vector<PreparedPage> prepared;
    std::size_t held_bytes = 0;
    const std::uint32_t first_index = next_page_index();
    for (std::size_t i = first; i < pages.size() && held_bytes < kMaxHeldObjectBytes && !stop_requested(); ++i) {
        prepared.push_back(TRY(prepare_page(pages[i], scans[i], saturating_add(first_index, saturating_u32(i - first)))));
        held_bytes += prepared.back().objects.bytes.size();
    }
    return prepared;
}

WriterResult<Unit> PdfDocumentWriter::write_pages_on_workers(std::span<const canvas::Page> pages,
                                                             std::span<const PageScan> scans, std::size_t first,
                                                             const std::function<void(std::size_t)>& page_rendered) {
    struct FormattedPage {
        EncodedPageStream encoded;
        DeferredText text;
    };
    const PageEncodeSettings settings = page_encode_settings();
    std::size_t made_ahead = 0;
    for (std::size_t done = 0; done < pages.size() && !stop_requested();) {
        made_ahead = make_resources_ahead(pages, scans, std::max(made_ahead, done));
        const std::vector<PreparedPage> prepared = TRY(prepare_pages(pages, scans, done));
        // Dealt one page at a time: a worker that is held up keeps only the page it has. Each page
        // is encoded where it was formatted, so that its raw content goes at once, on the thread
        // whose memory it took, instead of every page's waiting in the queue.
        std::vector<WriterResult<FormattedPage>> formatted = parallel_map_dealt(
            std::span<const PreparedPage>(prepared), [&](std::uint32_t i, const PreparedPage& page) -> WriterResult<FormattedPage> {
                FormattedPage formatted_page;
                const std::string content = TRY(render_page_content(pages[done + i].commands, page.slot.page_index,
                                                                    page.slot.info, &formatted_page.text));
                formatted_page.encoded = encode_page_stream(settings, content);
                return formatted_page;
            });
        // Cache entries stay until every page's effects are applied: later pages may point at them.
        std::vector<const std::string*> retired;
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            FormattedPage page = TRY(std::move(formatted[i]));
            for (TextEffect& effect : page.text.effects) apply_text_effect(effect, &retired);
            TRY(release_held_objects(prepared[i].objects));
            page_rendered(first + done + i);
            const PageSlot& slot = prepared[i].slot;
            const std::size_t raw_length = page.encoded.raw_length;
            TRY(queue_page({std::move(page.encoded), slot.content_object, slot.content_object + 1, slot.node,
                            slot.page_index, slot.info},
                           raw_length));
        }
        for (const std::string* key : retired) shaped_show_cache_.erase(shaped_show_cache_.find(*key));
        done += prepared.size();
    }
    // Left when the pages stop early.
    drop_resources_made_ahead();
    return Unit{};
}

WriterResult<Unit> PdfDocumentWriter::write_batch_pages(const canvas::Document& document) {
    const std::span<const canvas::Page> pages(document.pages);
    const std::vector<PageScan> scans = scan_pages(pages);
    if (!formats_on_workers(scans)) return write_pages(document, 0);
    TRY(check_page_size(document.page_size));
    TRY(check_embedded_font_requirements(document.pages, font_registry_.get(), options_));
    TRY(adopt_declared_language_and_title(document.declared));
    TRY(begin_job_record(saturating_u32(pages.size())));
    begin_document(0);
    // One set of shows per worker thread, made on the thread that uses it.
    std::mutex shows_lock;
    std::map<std::thread::id, std::unique_ptr<WorkerShows>> shows_by_thread;
    const auto own_shows = [&]() -> WorkerShows& {
        const std::lock_guard lock(shows_lock);
        std::unique_ptr<WorkerShows>& shows = shows_by_thread[std::this_thread::get_id()];
        if (!shows) shows = std::make_unique<WorkerShows>();
        return *shows;
    };
    const PageEncodeSettings settings = page_encode_settings();
    struct FormattedPage {
        EncodedPageStream encoded;
        DeferredText text;
    };
    std::size_t made_ahead = 0;
    for (std::size_t done = 0; done < pages.size() && !stop_requested();) {
        made_ahead = make_resources_ahead(pages, scans, std::max(made_ahead, done));
        const std::vector<PreparedPage> prepared = TRY(prepare_pages(pages, scans, done));
        // Nothing of the writer changes while the workers format: its thread waits for them.
        std::vector<WriterResult<std::optional<FormattedPage>>> formatted = parallel_map_dealt(
            std::span<const PreparedPage>(prepared),
            [&](std::uint32_t i, const PreparedPage& prepared_page) -> WriterResult<std::optional<FormattedPage>> {
                if (stop_requested()) return std::optional<FormattedPage>();
                WorkerShows& shows = own_shows();
                if (shows.shows.size() > WorkerShows::kMaxWorkerShows) shows.shows.clear();
                FormattedPage page;
                page.text.worker_shows = &shows;
                const PageSlot& slot = prepared_page.slot;
                const std::string content =
                    TRY(render_page_content(pages[done + i].commands, slot.page_index, slot.info, &page.text));
                page.encoded = encode_page_stream(settings, content);
                return std::optional<FormattedPage>(std::move(page));
            });
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            std::optional<FormattedPage> page = TRY(std::move(formatted[i]));
            if (!page) break;
            for (TextEffect& effect : page->text.effects) apply_text_effect(effect, nullptr);
            TRY(release_held_objects(prepared[i].objects));
            const PageSlot& slot = prepared[i].slot;
            TRY(queue_page({std::move(page->encoded), slot.content_object, slot.content_object + 1, slot.node,
                            slot.page_index, slot.info}));
        }
        done += prepared.size();
    }
    TRY(encode_pages_parallel());
    drop_resources_made_ahead();
    // Each worker's shows are freed by the thread that made them.
    std::vector<std::thread::id> owners;
    std::vector<std::unique_ptr<WorkerShows>*> spent;
    owners.reserve(shows_by_thread.size());
    spent.reserve(shows_by_thread.size());
    for (auto& [thread, shows] : shows_by_thread) {
        owners.push_back(thread);
        spent.push_back(&shows);
    }
    release_on_owner_threads(owners, [&spent](std::size_t i) { spent[i]->reset(); });
    return Unit{};
}

WriterResult<std::string> PdfDocumentWriter::write_page(const std::vector<canvas::CanvasCommand>& commands,
                                                        std::uint32_t page_index) {
    const canvas::PageInfo info = canvas::page_info_from_commands(commands, page_size_.width, page_size_.height);
    return render_page_content(commands, page_index, info);
}

WriterResult<std::string> PdfDocumentWriter::render_page_content(const std::vector<canvas::CanvasCommand>& commands,
                                                                 std::uint32_t page_index,
                                                                 const canvas::PageInfo& info) {
    return render_page_content(commands, page_index, info, nullptr);
}

WriterResult<std::string> PdfDocumentWriter::render_page_content(const std::vector<canvas::CanvasCommand>& commands,
                                                                 std::uint32_t page_index, const canvas::PageInfo& info,
                                                                 DeferredText* deferred_text) {
    // The frame is written around the commands in place: a page's content is not copied.
    std::string content;
    const PageFrame frame = open_page_frame(content, info);
    content = TRY(write_page_content(commands, {info.width, info.height}, true, page_index, {}, nullptr, {},
                                     std::move(content), deferred_text));
    close_page_frame(content, frame);
    return content;
}

WriterResult<Unit> PdfDocumentWriter::write_encoded_page(std::uint32_t shared_object, std::uint32_t shared_length,
                                                         std::string_view content, const canvas::PageInfo& info) {
    const std::uint32_t node = current_page_tree_node();
    const std::uint32_t content_object = reserve_object_numbers(2);
    open_page_tree_node_->kids.push_back(content_object + 1);
    const std::uint32_t length = saturating_u32(content.size());
    page_content_lengths_.push_back(saturating_add(shared_length, length));
    stats_.content_stream_raw_bytes = saturating_add(stats_.content_stream_raw_bytes, length);
    stats_.content_stream_encoded_bytes = saturating_add(stats_.content_stream_encoded_bytes, length);
    TRY(write_raw_stream_object(content_object, "", content));
    stats_.page_content_streams = saturating_add(stats_.page_content_streams, 1u);
    return write_page_object(node,
                             "[" + std::to_string(shared_object) + " 0 R " + std::to_string(content_object) + " 0 R]",
                             content_object + 1, saturating_u32(page_objects_.size()), info);
}

WriterResult<Unit> PdfDocumentWriter::write_shared_content_page(std::uint32_t content_object,
                                                                std::uint32_t content_length,
                                                                const canvas::PageInfo& info) {
    const std::uint32_t node = current_page_tree_node();
    const std::uint32_t page_object = next_object_number();
    open_page_tree_node_->kids.push_back(page_object);
    page_content_lengths_.push_back(content_length);
    if (shared_contents_.insert(content_object).second)
        stats_.page_content_streams = saturating_add(stats_.page_content_streams, 1u);
    else
        stats_.page_content_reused_references = saturating_add(stats_.page_content_reused_references, 1u);
    return write_page_object(node, std::to_string(content_object) + " 0 R", page_object,
                             saturating_u32(page_objects_.size()), info);
}

std::uint32_t PdfDocumentWriter::current_page_tree_node() {
    if (open_page_tree_node_ && open_page_tree_node_->kids.size() < kPageTreeNodeCapacity)
        return open_page_tree_node_->object;
    if (open_page_tree_node_) page_tree_nodes_.push_back(std::move(*open_page_tree_node_));
    open_page_tree_node_ = PageTreeNode{{}, next_object_number()};
    open_page_tree_node_->kids.reserve(kPageTreeNodeCapacity);
    return open_page_tree_node_->object;
}

WriterResult<Unit> PdfDocumentWriter::begin_job_record(std::uint32_t page_count) {
    if (options_.pdf_profile != PdfProfile::PdfVt1) return Unit{};
    if (page_count == 0) return make_err(vt_job_invalid_error("documents must contain at least one page"));
    const std::size_t written = vt_documents_.size();
    VtJobDocument declared{saturating_u32(written), "document-1", {}};
    if (!vt_job_documents_.empty()) {
        if (written >= vt_job_documents_.size())
            return make_err(vt_job_invalid_error("more input documents than declared in pdf_vt_job"));
        declared = vt_job_documents_[written];
    }
    if (declared.record_index > vt_records_.size())
        return make_err(vt_job_invalid_error("declared document names a record beyond the next one"));
    if (declared.record_index == vt_records_.size()) {
        VtRecord record;
        record.object = next_object_number();
        const auto& records = options_.pdf_vt_job ? options_.pdf_vt_job->records : std::vector<PdfVtRecord>{};
        if (declared.record_index < records.size()) {
            record.name = records[declared.record_index].id;
            record.metadata = records[declared.record_index].metadata;
        } else {
            record.name = "record-" + std::to_string(declared.record_index + 1);
        }
        vt_records_.push_back(std::move(record));
    }
    VtRecord& record = vt_records_[declared.record_index];
    const std::uint32_t object = next_object_number();
    record.documents.push_back(object);
    const std::uint32_t first = saturating_u32(page_dparts_.size());
    vt_documents_.push_back({std::move(declared.id), std::move(declared.metadata), object, record.object, first,
                             first + page_count - 1});
    page_dparts_.insert(page_dparts_.end(), page_count, object);
    return Unit{};
}

std::string format_page_boxes(PdfProfile profile, const canvas::PageInfo& info) {
    const canvas::Pt bleed = canvas::pt_max(canvas::effective_bleed(info), canvas::Pt{});
    if (!uses_pdfx_page_boxes(profile) && bleed.raw() == 0) return "";
    const std::string b = format_pdf_length(bleed);
    const std::string w = format_pdf_length(info.media_width);
    const std::string h = format_pdf_length(info.media_height);
    return " /TrimBox [" + b + " " + b + " " + format_pdf_length(canvas::pt_sub(info.media_width, bleed)) + " " +
           format_pdf_length(canvas::pt_sub(info.media_height, bleed)) + "] /BleedBox [0 0 " + w + " " + h +
           "] /CropBox [0 0 " + w + " " + h + "]";
}

WriterResult<Unit> PdfDocumentWriter::write_page_object(std::uint32_t parent, std::string_view contents,
                                                        std::uint32_t page_object, std::uint32_t page_index,
                                                        const canvas::PageInfo& info) {
    page_objects_.push_back(page_object);
    const std::uint32_t parent_tree_key = next_parent_tree_key_++;
    page_parent_tree_keys_.push_back(parent_tree_key);
    // Pages of a batch mostly share one geometry: its boxes are formatted once.
    if (!page_boxes_ || page_boxes_->first != info)
        page_boxes_.emplace(info, "/MediaBox [0 0 " + format_pdf_length(info.media_width) + " " +
                                      format_pdf_length(info.media_height) + "]" +
                                      format_page_boxes(options_.pdf_profile, info));
    std::string body;
    body.reserve(page_boxes_->second.size() + contents.size() + 128);
    body += "<< /Type /Page /Parent ";
    body += std::to_string(parent);
    body += " 0 R ";
    body += page_boxes_->second;
    body += " /Resources 3 0 R /Contents ";
    body += contents;
    if (page_index < page_dparts_.size()) body += " /DPart " + std::to_string(page_dparts_[page_index]) + " 0 R";
    if (emits_tagged_structure(options_.pdf_profile))
        body += " /StructParents " + std::to_string(parent_tree_key) + " /Tabs /S";
    body += " >>";
    return write_object(page_object, body);
}

// ---- single-document drivers ----------------------------------------------------------------

namespace {

WriterResult<std::uint64_t> write_document(PdfSink& sink, canvas::Document& document,
                                           std::shared_ptr<const fonts::FontRegistry> font_registry,
                                           const PdfDocumentOptions& options,
                                           std::shared_ptr<trace::EventLog> jit_log,
                                           std::shared_ptr<trace::EventLog> perf_log,
                                           ImageResourceLookup image_lookup, RasterServices rasters) {
    PdfDocumentWriter writer = TRY(PdfDocumentWriter::begin(sink, document.page_size, std::move(font_registry), options,
                                                            std::move(jit_log), std::move(perf_log)));
    writer.set_image_lookup(std::move(image_lookup));
    writer.set_raster_services(std::move(rasters));
    TRY(writer.write_pages_releasing(document, 0));
    return std::move(writer).finish();
}

}  // namespace

WriterResult<std::uint64_t> write_pdf_to_buffer(canvas::Document document,
                                                std::shared_ptr<const fonts::FontRegistry> font_registry,
                                                const PdfDocumentOptions& options, std::vector<std::uint8_t>& out,
                                                std::shared_ptr<trace::EventLog> jit_log,
                                                std::shared_ptr<trace::EventLog> perf_log,
                                                ImageResourceLookup image_lookup, RasterServices rasters) {
    PdfBufferSink sink(out);
    return write_document(sink, document, std::move(font_registry), options, std::move(jit_log), std::move(perf_log),
                          std::move(image_lookup), std::move(rasters));
}

WriterResult<std::uint64_t> write_pdf_to_file(canvas::Document document,
                                              std::shared_ptr<const fonts::FontRegistry> font_registry,
                                              const PdfDocumentOptions& options, PdfFileSink& sink,
                                              std::shared_ptr<trace::EventLog> jit_log,
                                              std::shared_ptr<trace::EventLog> perf_log,
                                              ImageResourceLookup image_lookup, RasterServices rasters) {
    return write_document(sink, document, std::move(font_registry), options, std::move(jit_log), std::move(perf_log),
                          std::move(image_lookup), std::move(rasters));
}

}  // namespace qm::pdf
