#pragma once
// The PDF document writer: one output PDF while it is written. begin() writes the header,
// the page writers turn display lists into content streams and page objects, finish() writes
// fonts, resources, the page tree, metadata, the cross-reference table and the trailer. The
// writer streams into a PdfSink (memory or file) with the same logic for both; every object
// records its offset from the bytes written so far. Plain indirect objects and a classic
// cross-reference table (ISO 32000-1 §7.5.4); no object or cross-reference streams.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/sha256.h"
#include "base/result.h"
#include "canvas/display_list.h"
#include "canvas/image_resource.h"
#include "canvas/page_info.h"
#include "codec/deflate.h"
#include "fonts/layout_coverage.h"
#include "fonts/registry.h"
#include "pdf/compiled_text.h"
#include "pdf/document_options.h"
#include "pdf/image_data.h"
#include "pdf/metadata.h"
#include "pdf/pdf_sink.h"
#include "pdf/preshaped_runs.h"
#include "pdf/raster_services.h"
#include "pdf/writer_io_error.h"
#include "trace/event_log.h"

namespace qm::pdf {

// The first object of every document, its catalog.
inline constexpr std::uint32_t kCatalogObject = 1;
// Pages per intermediate /Pages node.
inline constexpr std::size_t kPageTreeNodeCapacity = 256;
// The largest offset a 10-digit cross-reference entry can hold.
inline constexpr std::uint64_t kMaxXrefOffset = 9999999999ULL;
// Each drawing of a tagged form writes a copy of it, so tagged forms that draw one another
// several times multiply their copies with every level. A document's own pages define their
// bands and groups where they draw them, one copy per definition; more than this many copies
// per definition is refused.
inline constexpr std::uint32_t kMaxTaggedFormCopiesPerDefinition = 100;
// Pages whose resources are registered ahead hold the objects they write up to about this many
// bytes before they are formatted and queued; the images and rasters made on workers ahead of
// that registration are held up to about as many, a page's worth beyond at most.
inline constexpr std::size_t kMaxHeldObjectBytes = std::size_t{4} << 20;

struct PageTreeNode {
    std::vector<std::uint32_t> kids;
    std::uint32_t object = 0;
};

enum class FontKind : std::uint8_t { Standard = 0, EmbeddedSimple = 1, Composite = 2 };

struct FontResource {
    std::string canonical_name;
    std::string resource_name;  // "F{n}"
    std::uint32_t number = 0;   // n
    std::uint32_t first_object = 0;
    std::map<std::uint16_t, std::string> glyph_texts;  // composite fonts: the ToUnicode entries
    const fonts::FontFaceEntry* face = nullptr;        // composite fonts only; owned by the registry
    bool composite = false;
    FontKind kind = FontKind::Standard;
    // The face's glyph of each character met so far (composite fonts).
    std::unordered_map<char32_t, std::uint16_t> glyph_of_char;
    // The glyphs that compiled-flow slot texts have linked.
    fonts::GlyphSet slot_glyphs_linked;
};

struct Type3FontKey {
    std::string font_key;
    std::uint8_t block = 0;          // glyph id / 256
    std::uint32_t stroke_ratio = 0;  // synthetic-bold stroke per font size, millionths
    friend auto operator<=>(const Type3FontKey&, const Type3FontKey&) = default;
};

struct Type3FontResource {
    std::string resource_name;  // "T3F{n}"
    std::string family;         // the canonical font name
    std::uint32_t object = 0;
    std::set<std::uint16_t> glyphs;
};

// How a text run is placed: y in canvas orientation (top of the em box), or a matrix with y
// already in PDF orientation.
struct TextPlacement {
    bool matrix = false;
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;
    canvas::Pt y;
};

// A form XObject whose content holds structure tags: its MCIDs are looked up under its own
// parent-tree key.
struct TaggedFormStream {
    std::uint32_t object = 0;
    std::uint32_t parent_tree_key = 0;
};

// Marked content of a structure element: its MCID on a page, or in a form drawn there.
struct MarkedContentPiece {
    std::uint32_t mcid = 0;
    std::optional<TaggedFormStream> form_stream;
    std::uint32_t page_index = 0;
};

// One structure element opened by a tag of a page, in creation order across the document.
struct StructureElementRecord {
    std::optional<std::uint32_t> mcid;
    // Set when the marked content sits in a form drawn on the page rather than in the page's content.
    std::optional<TaggedFormStream> form_stream;
    std::optional<std::uint32_t> parent;
    std::optional<std::uint32_t> column_span;
    std::optional<std::uint32_t> row_span;
    std::string role;
    std::optional<std::string> alt;
    // The element's language where it differs from the document's; empty for an unknown one.
    std::optional<std::string> lang;
    std::optional<std::string> actual_text;
    std::optional<std::string> scope;
    std::optional<std::string> id;
    std::uint32_t page_index = 0;
    std::shared_ptr<const canvas::TableSemanticNode> table_semantics;
    std::uint32_t document_first_element = 0;
    // Where the tag was recorded; siblings follow it rather than the painting order.
    std::optional<canvas::DocumentOrder> document_order;
    // The element's marked content on later pages, for an element cut across pages (a table
    // cell taller than a page); the element's own mcid is its first piece.
    std::vector<MarkedContentPiece> continued_content;
    // The key the fragments of an element split across pages or columns share.
    std::optional<std::uint64_t> fragment_key;
};

// Totals reported when a document is finished; all saturate.
struct PdfWriterStatistics {
    std::uint32_t image_bytes = 0;
    std::uint32_t page_content_streams = 0;
    std::uint32_t page_content_reused_references = 0;
    std::uint32_t content_stream_raw_bytes = 0;
    std::uint32_t content_stream_encoded_bytes = 0;
    std::uint32_t content_stream_compressed = 0;
    std::uint32_t font_program_source_bytes = 0;
    std::uint32_t font_program_subset_bytes = 0;
    std::uint32_t font_program_encoded_bytes = 0;
    std::uint32_t font_program_subsets = 0;
    std::uint32_t font_program_compressed = 0;
    std::uint32_t font_program_subset_glyphs = 0;
    // Copies of tagged forms written, and those whose content was formatted rather than repeated.
    std::uint32_t tagged_form_copies = 0;
    std::uint32_t tagged_form_copies_formatted = 0;
};

struct ContentState;

class PdfDocumentWriter {
    // What writing a page's text changes in the writer, kept in drawing order for a page whose
    // content a worker formats and applied on the writer's thread in page order.
    struct DeferredText;
    // What a tagged form's copy did besides appending bytes, at its offset in the content: an
    // element opened or closed, or a tagged form drawn (copied), its name there.
    struct TaggedCopyStep {
        enum class Kind : std::uint8_t { OpenElement, CloseElement, DrawForm };
        Kind kind = Kind::CloseElement;
        std::size_t at = 0;
        StructureElementRecord element;  // as its tag gave it
        bool figure_without_alternative = false;
        std::string form_key;
        std::size_t name_size = 0;
        bool text_only = false;
    };
    // A copy's content and steps, which a copy in the same circumstances repeats instead of
    // formatting the form again (a drawing copies every form it draws, so copies multiply
    // with every level of forms drawing forms).
    struct TaggedCopyRecording {
        std::string content;
        std::vector<TaggedCopyStep> steps;
        // The stream's stretches around the names of the forms it draws, coded when it was
        // compressed: every copy's stream holds them and differs only in the names.
        std::vector<codec::DeflateStretch> stretches;
    };
    friend struct ContentState;

public:
    // Validates the options for their profile (nothing is written on failure), then writes
    // the header and reserves the fixed objects: 1 catalog, 2 page-tree root, 3 resources.
    [[nodiscard]] static WriterResult<PdfDocumentWriter> begin(PdfSink& sink, canvas::Size page_size,
                                                               std::shared_ptr<const fonts::FontRegistry> font_registry,
                                                               const PdfDocumentOptions& options,
                                                               std::shared_ptr<trace::EventLog> jit_log,
                                                               std::shared_ptr<trace::EventLog> perf_log);

    PdfDocumentWriter(PdfDocumentWriter&&) noexcept = default;
    PdfDocumentWriter& operator=(PdfDocumentWriter&&) = delete;
    PdfDocumentWriter(const PdfDocumentWriter&) = delete;
    PdfDocumentWriter& operator=(const PdfDocumentWriter&) = delete;
    ~PdfDocumentWriter();

    // ---- object layer ----
    [[nodiscard]] WriterResult<Unit> write_bytes(std::string_view bytes);
    std::uint32_t next_object_number();
    std::uint32_t reserve_object_numbers(std::uint32_t count);
    [[nodiscard]] WriterResult<Unit> write_object(std::uint32_t number, std::string_view body);
    [[nodiscard]] WriterResult<Unit> write_raw_stream_object(std::uint32_t number, std::string_view entries,
                                                             std::string_view data);
    // Flate-compresses data of at least compression_min_bytes when compression is on.
    [[nodiscard]] WriterResult<Unit> write_stream_object(std::uint32_t number, std::string_view entries,
                                                         std::string_view data);
    // The data as write_stream_object compresses it; nothing when it is written as it is.
    [[nodiscard]] std::optional<std::string> compress_stream_data(std::string_view data);
    // A stream of the data, as its compressed bytes when `compressed` is not null.
    [[nodiscard]] WriterResult<Unit> write_encoded_stream_object(std::uint32_t number, std::string_view entries,
                                                                 std::string_view data, const std::string* compressed);
    [[nodiscard]] WriterResult<Unit> write_icc_profile_stream(std::uint32_t number, std::uint8_t components,
                                                              std::span<const std::uint8_t> icc);
    // A name tree of at most 64 entries or kids per node, the root at `root`.
    [[nodiscard]] WriterResult<Unit> write_name_tree(std::uint32_t root, const std::map<std::string, std::uint32_t>& entries);

    // ---- pages ----
    // Every page of one input document: content stream and page object per page.
    [[nodiscard]] WriterResult<Unit> write_pages(const canvas::Document& document, std::uint32_t document_index,
                                                 const PreshapedRuns* preshaped = nullptr);
    // The pages of a batch's documents merged into one: when every page formats on workers, their
    // fonts are resolved in page order and each page is then formatted and encoded by one worker,
    // which shapes its runs itself, and written in page order; otherwise as write_pages. The bytes
    // are those of write_pages.
    [[nodiscard]] WriterResult<Unit> write_batch_pages(const canvas::Document& document);
    // The same, emptying each page's command list once its content stream is rendered, so that a
    // long document does not hold every display list until its last page is written.
    [[nodiscard]] WriterResult<Unit> write_pages_releasing(canvas::Document& document, std::uint32_t document_index);
    // Shapes runs as this writer would, for threads that run ahead of it.
    [[nodiscard]] RunPreshaper run_preshaper() const { return RunPreshaper(font_registry_, options_); }
    // Starts an input document: its index, its first structure element, a fresh shaping cache.
    void begin_document(std::uint32_t document_index);
    // Tagged output takes the language and title that the first document declares where the
    // options give none (or blank ones); a profile that requires both then checks them.
    [[nodiscard]] WriterResult<Unit> adopt_declared_language_and_title(const canvas::DocumentDeclarations& declared);
    // The finished content stream of one page (not yet written).
    [[nodiscard]] WriterResult<std::string> write_page(const std::vector<canvas::CanvasCommand>& commands,
                                                       std::uint32_t page_index);
    [[nodiscard]] WriterResult<std::string> render_page_content(const std::vector<canvas::CanvasCommand>& commands,
                                                                std::uint32_t page_index, const canvas::PageInfo& info);
    // A page whose content was encoded elsewhere and which draws a shared stream first.
    [[nodiscard]] WriterResult<Unit> write_encoded_page(std::uint32_t shared_object, std::uint32_t shared_length,
                                                        std::string_view content, const canvas::PageInfo& info);
    // A page that draws only a content stream already written for an earlier page.
    [[nodiscard]] WriterResult<Unit> write_shared_content_page(std::uint32_t content_object,
                                                               std::uint32_t content_length,
                                                               const canvas::PageInfo& info);
    std::uint32_t current_page_tree_node();
    // Registers the next input document in the PDF/VT hierarchy (pdfvt1 only).
    [[nodiscard]] WriterResult<Unit> begin_job_record(std::uint32_t page_count);
    [[nodiscard]] WriterResult<Unit> write_page_object(std::uint32_t parent, std::string_view contents,
                                                       std::uint32_t page_object, std::uint32_t page_index,
                                                       const canvas::PageInfo& info);

    // ---- content streams ----
    // The operators of the commands appended to `written` (what the stream holds before them).
    [[nodiscard]] WriterResult<std::string> write_page_content(const std::vector<canvas::CanvasCommand>& commands,
                                                               canvas::Size page, bool marked_content,
                                                               std::uint32_t page_index,
                                                               std::span<const CompiledTextOverride> text_overrides,
                                                               std::vector<CompiledTextSlot>* text_slot_sink,
                                                               std::array<canvas::Pt, 2> origin = {},
                                                               std::string written = {},
                                                               DeferredText* deferred_text = nullptr);
    [[nodiscard]] WriterResult<std::string> opacity_ext_gstate(std::uint16_t fill_per_mille,
                                                               std::uint16_t stroke_per_mille);

    // ---- images, forms and masks ----
    void set_image_lookup(ImageResourceLookup lookup) { image_lookup_ = std::move(lookup); }
    void set_raster_services(RasterServices services) { raster_services_ = std::move(services); }
    [[nodiscard]] WriterResult<std::string> write_image_xobject(std::string_view key, ImageXObjectData image);
    // The image named by the key, encoded only when the key is new; nothing when encoding fails.
    [[nodiscard]] WriterResult<std::optional<std::string>> write_image_xobject_once(
        std::string_view key, const std::function<std::optional<ImageXObjectData>()>& encode);
    void register_form(bool isolated, const std::string& key, canvas::Pt width, canvas::Pt height,
                       std::span<const canvas::CanvasCommand> commands);
    // The form's XObject name, written on first use; nothing for an unregistered key or a form
    // that draws itself.
    [[nodiscard]] WriterResult<std::optional<std::string>> write_registered_form(const std::string& key);
    [[nodiscard]] WriterResult<std::optional<std::string>> write_form_xobject(const std::string& key, canvas::Pt width,
                                                                             canvas::Pt height,
                                                                             const std::vector<canvas::CanvasCommand>& commands,
                                                                             bool isolated,
                                                                             std::array<canvas::Pt, 2> origin = {});
    // The registered form again, as a form of its own for content lying at (dx, dy) on the page,
    // so that the filtered groups in it are rasterised on the page's pixels; nothing for an
    // unregistered key.
    [[nodiscard]] WriterResult<std::optional<std::string>> write_filter_offset_form(const std::string& key,
                                                                                   canvas::Pt dx, canvas::Pt dy);
    [[nodiscard]] WriterResult<std::optional<std::string>> vector_soft_mask_ext_gstate(
        const std::string& key, const std::vector<canvas::CanvasCommand>& commands, canvas::Pt layer_width,
        canvas::Pt layer_height, canvas::Pt target_width, canvas::Pt target_height);
    // A soft mask drawing the coverage image over the form's box (target width x height).
    [[nodiscard]] WriterResult<std::optional<std::string>> coverage_soft_mask_ext_gstate(const std::string& key,
                                                                                        const MaskImage& coverage,
                                                                                        canvas::Pt target_width,
                                                                                        canvas::Pt target_height);

    // ---- fonts and text ----
    [[nodiscard]] WriterResult<Unit> resolve_font(std::string_view name);
    // Enters every run of the pages in a composite font into the shaping cache with the number
    // of its draws, and queues each for the part of `pages_per_part` pages that first draws it;
    // runs shaped ahead with the same face are taken as they are.
    void count_document_runs(std::span<const canvas::Page> pages, std::size_t pages_per_part,
                             const PreshapedRuns* preshaped);
    // Shapes the runs queued for one part on worker threads, so that the page pass, which
    // writes in page order, finds them shaped.
    void shape_document_runs(std::size_t part);
    void note_document_font(std::string_view canonical_name);
    // Writes one text object "BT ... ET"; true when written.
    [[nodiscard]] WriterResult<bool> write_text_run(std::string& content, std::string_view font_name,
                                                    canvas::I32F32 font_size, canvas::Pt page_height,
                                                    const TextPlacement& placement, canvas::Pt x, std::string_view text,
                                                    const EncodedShow* override_show,
                                                    DeferredText* deferred_text = nullptr);
    std::optional<std::string> type3_font_for_glyph(std::string_view font_name, std::uint16_t glyph_id,
                                                    std::uint32_t stroke_ratio);
    [[nodiscard]] WriterResult<Unit> write_font_file_stream(std::uint32_t number, std::span<const std::uint8_t> program,
                                                            std::optional<std::span<const std::uint8_t>> compressed,
                                                            bool opentype, std::uint32_t source_length, bool subset,
                                                            std::uint32_t subset_glyphs);

    // ---- compiled flows and deferred pages ----
    // One page of a compiled flow's record: its encoded content when given, else from its cached
    // paint program when the overrides fit, else rendered (and its program stored), then queued
    // like every page.
    [[nodiscard]] WriterResult<Unit> write_compiled_text_slots(const PageKey& key,
                                                               const std::vector<canvas::CanvasCommand>& commands,
                                                               std::span<const CompiledTextOverride> overrides,
                                                               const EncodedPageStream* encoded);
    // Every page of one input document drawn as a compiled flow's record: the display document
    // with each page's overrides, its programs under `program_identity`, each page's content
    // taken as it is when the record comes with its pages encoded; then its slot fonts linked.
    [[nodiscard]] WriterResult<Unit> write_compiled_record(
        const canvas::Document& display, std::uint32_t document_index, std::uint32_t program_identity,
        std::span<const std::vector<CompiledTextOverride>> page_overrides,
        const std::optional<std::vector<EncodedPageStream>>& encoded_pages, std::span<const SlotFontUse> slot_fonts);
    // Records each slot text's glyphs with its font, the first text of a glyph kept; fails with
    // "compiled flow text slot font could not be linked" for a font the writer has not resolved.
    [[nodiscard]] WriterResult<Unit> link_slot_fonts(std::span<const SlotFontUse> slot_fonts);
    // The programs cut so far that draw only text and vector paint, which name no resource but
    // fonts, with every font of this writer by resource number.
    [[nodiscard]] std::shared_ptr<const CompiledFlowCache> compiled_flow_snapshot() const;
    // Before the first page: starts from a snapshot's programs, its fonts resolved in their order
    // (so the programs' font names hold) with their glyphs recorded.
    [[nodiscard]] WriterResult<Unit> seed_compiled_flow_cache(const CompiledFlowCache& snapshot);
    // Encodes the queued pages on workers and writes them in page order; nothing is written
    // when some page fails.
    [[nodiscard]] WriterResult<Unit> encode_pages_parallel();
    [[nodiscard]] const std::shared_ptr<CompiledFlowCache>& compiled_flow_cache() const noexcept {
        return compiled_flow_cache_;
    }

    // The identity of a hashed document (pdfx4, pdfvt1), from the bytes so far, the six
    // identifying fields and the timestamp; hashing stops either way.
    std::optional<PdfInstanceIdentity> pdf_instance_id(std::string_view profile_name, std::string_view lang,
                                                       std::string_view title, std::span<const std::uint8_t> icc_profile,
                                                       std::string_view identifier, std::string_view info,
                                                       std::string_view timestamp);

    // Fonts, resources, page tree, catalog, cross-reference table and trailer; the total byte
    // count. The writer is not used afterwards.
    [[nodiscard]] WriterResult<std::uint64_t> finish() &&;

    // ---- read access ----
    [[nodiscard]] std::uint64_t byte_offset() const noexcept { return byte_offset_; }
    [[nodiscard]] const std::vector<std::uint64_t>& xref_offsets() const noexcept { return xref_offsets_; }
    [[nodiscard]] const std::vector<std::uint32_t>& page_objects() const noexcept { return page_objects_; }
    [[nodiscard]] const PdfDocumentOptions& options() const noexcept { return options_; }
    [[nodiscard]] const PdfWriterStatistics& statistics() const noexcept { return stats_; }
    [[nodiscard]] const std::map<std::string, FontResource>& fonts_by_name() const noexcept { return fonts_by_name_; }
    [[nodiscard]] const std::map<std::uint32_t, std::set<std::string>>& document_fonts() const noexcept {
        return document_fonts_;
    }
    [[nodiscard]] const std::vector<StructureElementRecord>& structure_elements() const noexcept {
        return structure_elements_;
    }

private:
    PdfDocumentWriter(PdfSink& sink, canvas::Size page_size, std::shared_ptr<const fonts::FontRegistry> font_registry,
                      PdfDocumentOptions options, std::shared_ptr<trace::EventLog> jit_log,
                      std::shared_ptr<trace::EventLog> perf_log);

    // Writes every command into the state's content, wrapping untagged painting of tagged content
    // as artifacts.
    [[nodiscard]] WriterResult<Unit> write_commands(ContentState& state, const std::vector<canvas::CanvasCommand>& commands);
    // "mixed page sizes are not supported in a single PDF stream" beyond the tolerance.
    [[nodiscard]] WriterResult<Unit> check_page_size(canvas::Size size) const;
    // write_pages, telling page_rendered the index of each page whose content is rendered.
    [[nodiscard]] WriterResult<Unit> write_document_pages(const canvas::Document& document,
                                                          std::uint32_t document_index,
                                                          const PreshapedRuns* preshaped,
                                                          const std::function<void(std::size_t)>& page_rendered);
    // The page's index, geometry, page-tree node and its two object numbers (content, page).
    struct PageSlot {
        std::uint32_t page_index = 0;
        canvas::PageInfo info;
        std::uint32_t node = 0;
        std::uint32_t content_object = 0;
    };
    [[nodiscard]] PageSlot reserve_page_slot(const canvas::PageInfo& info, std::uint32_t page_index);
    // What the page pass reads of a page before writing it, found on workers for a part's pages.
    struct PageScan {
        canvas::PageInfo info;
        // The page opens no structure and its content names no resources but fonts and those the
        // writer's thread registers ahead, so that a worker can format it once they are registered.
        bool formats_on_worker = false;
        // In drawing order: the first draw with each font of its text (the font's name), and each
        // command that registers a resource ahead (its index).
        std::vector<std::variant<std::string_view, std::uint32_t>> registrations;
    };
    [[nodiscard]] std::vector<PageScan> scan_pages(std::span<const canvas::Page> pages) const;
    // Whether the scanned pages are formatted on workers: each can be, and with one thread only
    // when none has resources to register ahead.
    [[nodiscard]] static bool formats_on_workers(std::span<const PageScan> scans);
    // Objects written while a page's resources are registered ahead of its formatting: their bytes
    // and where each starts, held until the page is queued, so that the file has them where
    // writing page by page puts them.
    struct HeldObjects {
        std::string bytes;
        std::vector<std::pair<std::uint32_t, std::size_t>> starts;
    };
    [[nodiscard]] WriterResult<Unit> release_held_objects(const HeldObjects& objects);
    // A page whose fonts and resources are registered, for a worker to format.
    struct PreparedPage {
        PageSlot slot;
        HeldObjects objects;
    };
    // Reserves the page's slot, then resolves its fonts and registers its resources in drawing
    // order, as writing the page would.
    [[nodiscard]] WriterResult<PreparedPage> prepare_page(const canvas::Page& page, const PageScan& scan,
                                                          std::uint32_t page_index);
    // The pages from the first on prepared in page order, as many as hold objects within a bound.
    [[nodiscard]] WriterResult<std::vector<PreparedPage>> prepare_pages(std::span<const canvas::Page> pages,
                                                                        std::span<const PageScan> scans,
                                                                        std::size_t first);
    // Pages that all format on workers: their fonts and resources registered in page order, their
    // content formatted on workers, then their text's changes applied, the objects their resources
    // wrote released and the pages queued in page order.
    [[nodiscard]] WriterResult<Unit> write_pages_on_workers(std::span<const canvas::Page> pages,
                                                            std::span<const PageScan> scans, std::size_t first,
                                                            const std::function<void(std::size_t)>& page_rendered);
    [[nodiscard]] WriterResult<std::string> render_page_content(const std::vector<canvas::CanvasCommand>& commands,
                                                                std::uint32_t page_index, const canvas::PageInfo& info,
                                                                DeferredText* deferred_text);
    [[nodiscard]] WriterResult<Unit> write_command(ContentState& state, const canvas::CanvasCommand& command,
                                                   std::uint32_t index);
    [[nodiscard]] WriterResult<std::string> blend_ext_gstate(canvas::BlendMode mode);
    void write_marked_content(ContentState& state, const canvas::CanvasCommand& command);
    [[nodiscard]] WriterResult<Unit> write_draw_image(ContentState& state, const canvas::DrawImage& image);
    // What a drawn image is embedded under: its source, or for a clipped one the source and clip.
    [[nodiscard]] static std::string draw_image_key(const canvas::DrawImage& command);
    // The image a drawn image embeds, decoded and encoded, and for a clipped one the window of
    // its pixels; no image when its source is missing or undecodable.
    struct EncodedDrawImage {
        std::optional<ImageXObjectData> image;
        std::optional<canvas::ImageCropWindow> window;
    };
    [[nodiscard]] EncodedDrawImage encode_draw_image(const canvas::DrawImage& command) const;
    // About as many bytes as the drawn image's encoding, before it is decoded.
    [[nodiscard]] std::size_t image_source_bytes(const canvas::DrawImage& command) const;
    // Times and sizes of one image decode, in the performance log; `image` null for a miss.
    void log_image_decode(std::chrono::steady_clock::time_point started, const ImageXObjectData* image, bool clipped,
                          const std::optional<canvas::ImageCropWindow>& window);
    [[nodiscard]] WriterResult<Unit> write_draw_form(ContentState& state, const canvas::DrawForm& form);
    [[nodiscard]] WriterResult<Unit> write_shading_fill(ContentState& state, const canvas::Shading& shading);
    [[nodiscard]] WriterResult<Unit> write_conic_fan(ContentState& state, const canvas::Shading::Conic& conic);
    [[nodiscard]] WriterResult<Unit> write_filtered_form(ContentState& state, const canvas::DrawFilteredForm& form);
    // The filtered backdrop as an image over the region of the backdrop filter at `index`.
    [[nodiscard]] WriterResult<Unit> write_backdrop_filter(ContentState& state,
                                                           const std::vector<canvas::CanvasCommand>& commands,
                                                           std::size_t index);
    [[nodiscard]] WriterResult<Unit> write_masked_form(ContentState& state, const canvas::DrawMaskedForm& form);
    [[nodiscard]] WriterResult<Unit> write_masked_raster(ContentState& state, const canvas::DrawMaskedForm& form,
                                                         const RegisteredForm& content);
    [[nodiscard]] WriterResult<std::optional<std::string>> raster_soft_mask(const canvas::DrawMaskedForm& form,
                                                                           const RegisteredForm& content);
    // An embedded group raster: its image, its top left corner and its size in pixels of 72/dpi pt.
    struct PlacedGroupRaster {
        std::string image;
        canvas::Pt x, y;
        std::uint32_t width = 0, height = 0, dpi = kWriterRasterDpi;
    };
    // Where a group raster may be reused: the key of what it depends on and the corner its
    // raster is kept relative to; snapped when the group is drawn from that corner instead of
    // its own place.
    struct GroupRasterSlot {
        std::string key;
        canvas::Pt anchor_x, anchor_y;
        bool snapped = false;
    };
    // The request for a filtered form's raster in the slot.
    [[nodiscard]] GroupRasterRequest filtered_group_request(const ContentState& state, const canvas::DrawFilteredForm& form,
                                                            const RegisteredForm& content, const GroupRasterSlot& slot,
                                                            std::uint32_t dpi);
    // A group raster made on a worker ahead of the registration that embeds it, with its image
    // encoded as embedding it would encode it.
    struct MadeGroupRaster {
        GroupRasterResult made;
        std::optional<ImageXObjectData> image;
        std::uint64_t pixels_key = 0;  // hash_bytes_key of the pixels made
    };
    // Makes on workers the rasters of the filtered forms that the pages from `first` on draw and
    // no slot holds yet, registering the forms the pages define as it goes, and encodes the images
    // they draw that none is embedded for yet; group_raster and write_draw_image take them. Whole
    // pages go until what is made and not taken reaches kMaxHeldObjectBytes; the answer is the
    // first page not gone through.
    [[nodiscard]] std::size_t make_resources_ahead(std::span<const canvas::Page> pages, std::span<const PageScan> scans,
                                                   std::size_t first);
    // What the pages left untaken when they stopped early.
    void drop_resources_made_ahead();
    // What a group raster is called in failures, and the prefix of its image keys.
    struct GroupRasterKind {
        std::string_view failure;
        std::string_view image_prefix;
    };
    // A filtered group inside its area is kept by content, filter and phase on the pixel grid
    // (snapped: drawn from the corner of its pixel); one the area cuts, by its place.
    [[nodiscard]] GroupRasterSlot filtered_raster_slot(const ContentState& state, const canvas::DrawFilteredForm& form,
                                                       const RegisteredForm& content, std::uint32_t dpi);
    // The group raster made for the slot, embedded once and kept also when it came out empty, so
    // that a group drawn again with the same parameters is not rasterized again.
    [[nodiscard]] WriterResult<const std::optional<PlacedGroupRaster>*> group_raster(
        const GroupRasterSlot& slot, const GroupRasterKind& kind, std::uint32_t dpi,
        const std::function<GroupRasterResult()>& make);
    // Draws a kept raster with its corner relative to (x, y).
    void draw_group_raster(ContentState& state, const PlacedGroupRaster& raster, canvas::Pt x, canvas::Pt y);
    RasterContext raster_context() const;
    // The graphics state whose luminosity soft mask is the group form, remembered under the key.
    [[nodiscard]] WriterResult<std::string> luminosity_soft_mask(const std::string& key, std::uint32_t group,
                                                                 std::string_view backdrop);
    [[nodiscard]] WriterResult<Unit> place_form(ContentState& state, const std::string& key, canvas::Pt x, canvas::Pt y,
                                                canvas::Pt width, canvas::Pt height, std::string_view soft_mask);
    // Whether the command draws a form carrying structure tags into the state's tagged content.
    [[nodiscard]] bool draws_tagged_form(const ContentState& state, const canvas::CanvasCommand& command);
    // Over a group drawn as an image: the group's text, invisible, carrying its structure tags.
    [[nodiscard]] WriterResult<Unit> place_text_layer(ContentState& state, const std::string& key, canvas::Pt x,
                                                      canvas::Pt y, canvas::Pt width, canvas::Pt height);
    // Whether the form, or a form it defines or draws, opens structure tags; remembered by key.
    [[nodiscard]] bool registered_form_holds_tags(const std::string& key);
    [[nodiscard]] bool form_holds_tags(const std::string& key, std::span<const canvas::CanvasCommand> commands);
    // A form XObject of its own for one placement, its tags joining the structure at the state's
    // open element; nothing for a form that draws itself.
    [[nodiscard]] WriterResult<std::optional<std::string>> write_tagged_form(const ContentState& state,
                                                                            const std::string& key,
                                                                            const RegisteredForm& form);
    // Counts the definitions of every form in a tagged page's commands, nested ones included.
    void count_form_definitions(std::span<const canvas::CanvasCommand> commands);
    // One more copy of a tagged form, refused past its share of copies per definition.
    [[nodiscard]] WriterResult<Unit> count_tagged_form_copy(const std::string& key);
    // What the bytes of a tagged form's copy depend on besides the form and the forms
    // registered: text only or not, the open elements it is drawn in (each with marked content
    // or without) and the forms being written around it.
    [[nodiscard]] std::string tagged_copy_circumstances(const ContentState& state) const;
    // A structure element opened by a tag of the state's content, nested in its open element.
    void open_structure_element(ContentState& state, StructureElementRecord record, bool figure_without_alternative);
    // The recorded copy's content again, for a copy of its own: its elements opened anew and
    // the tagged forms it draws copied again, their names in place of the recorded ones; where
    // those are in the content (offset and length) is added to `names`.
    [[nodiscard]] WriterResult<Unit> replay_tagged_copy(ContentState& inner, const TaggedCopyRecording& recording,
                                                        std::vector<std::pair<std::size_t, std::size_t>>& names);
    // A tagged copy's stream compressed in stretches cut at the names of the forms it draws,
    // each name coded on its own, so that copies differing only in those names code the rest
    // once: the stretches `known` when there are any, else coded and handed back with the stream.
    // Nothing when the stream is written as it is.
    struct CompressedCopy {
        std::string stream;
        std::vector<codec::DeflateStretch> stretches;
    };
    [[nodiscard]] std::optional<CompressedCopy> compress_tagged_copy(
        std::string_view stream, std::span<const std::pair<std::size_t, std::size_t>> names,
        std::span<const codec::DeflateStretch> known);
    void report_known_loss(std::string_view code, std::string_view detail);
    // A Figure element without a text alternative under an accessibility claim: one
    // "jit.known_loss" line per figure, with its page; the file is still written.
    void report_figure_without_alternative(std::uint32_t page_index);
    [[nodiscard]] WriterResult<Unit> write_text_command(ContentState& state, const canvas::CanvasCommand& command,
                                                        std::uint32_t index);
    void write_glyph_run(ContentState& state, const canvas::DrawGlyphRun& run);
    void write_synthetic_bold_glyph_run(ContentState& state, const canvas::DrawSyntheticBoldGlyphRun& run);
    void write_string_bytes(std::string& content, FontResource& font, std::string_view font_key,
                            canvas::I32F32 font_size, const TextPlacement& placement, std::string_view font_name,
                            std::string_view text, const EncodedShow* override_show, DeferredText* deferred_text);
    void report_winansi_events(std::string_view font_name, std::string_view text, std::uint32_t lossy,
                               std::uint32_t fallback, bool flat);
    [[nodiscard]] WriterResult<Unit> write_font_objects();
    [[nodiscard]] WriterResult<Unit> write_embedded_font(const fonts::FontRegistry& registry, FontResource& font);
    [[nodiscard]] WriterResult<Unit> write_resources_and_page_tree();
    [[nodiscard]] WriterResult<std::optional<std::uint32_t>> write_structure_tree();
    [[nodiscard]] WriterResult<Unit> write_document_parts();
    void write_font_usage_record() const;
    void write_link_records(std::uint64_t started_ns, bool metadata, bool output_intent, bool structure,
                            bool dparts, bool embedded_files) const;
    [[nodiscard]] WriterResult<Unit> write_xref_and_trailer(std::optional<std::uint32_t> info_object,
                                                            const std::optional<std::string>& identifier);
    [[nodiscard]] WriterResult<Unit> record_offset(std::uint32_t number);
    [[nodiscard]] WriterResult<Unit> record_offset_at(std::uint32_t number, std::uint64_t offset);
    // The page index the next page gets, counting the queued ones.
    [[nodiscard]] std::uint32_t next_page_index() const noexcept;
    // Queues a page's content; a full queue is encoded and written. The limit counts raw content,
    // also that of a page encoded as it was formatted (`encoded_raw_bytes`), so that the queue is
    // written at the same pages whichever thread formats them.
    [[nodiscard]] WriterResult<Unit> queue_page(PendingPageEncode page, std::size_t encoded_raw_bytes = 0);
    // How page content streams are encoded with the writer's options.
    [[nodiscard]] PageEncodeSettings page_encode_settings() const noexcept;

    PdfSink* sink_;
    bool identity_hashing_ = false;
    bool declarations_adopted_ = false;
    Sha256 identity_hash_;
    std::uint64_t byte_offset_ = 0;
    // Set while a page's resources are registered ahead: what is written goes here.
    std::optional<HeldObjects> held_objects_;
    std::vector<std::uint64_t> xref_offsets_;
    std::uint32_t next_object_number_ = 1;
    std::optional<PageTreeNode> open_page_tree_node_;
    std::vector<PageTreeNode> page_tree_nodes_;

    PdfDocumentOptions options_;
    canvas::Size page_size_;
    std::shared_ptr<const fonts::FontRegistry> font_registry_;
    std::shared_ptr<trace::EventLog> jit_log_;
    std::shared_ptr<trace::EventLog> perf_log_;

    std::vector<std::uint32_t> page_objects_;
    // Parent-tree keys of the pages, in page order; pages and tagged forms share one sequence.
    std::vector<std::uint32_t> page_parent_tree_keys_;
    std::uint32_t next_parent_tree_key_ = 0;
    std::vector<std::uint32_t> page_content_lengths_;
    // The box entries of a page object for the last page geometry written.
    std::optional<std::pair<canvas::PageInfo, std::string>> page_boxes_;
    // Content streams that pages draw by reference, to count their reuses.
    std::set<std::uint32_t> shared_contents_;
    std::vector<std::uint32_t> page_dparts_;
    std::uint32_t current_document_ = 0;
    struct VtJobDocument {
        std::uint32_t record_index = 0;
        std::string id;
        DpmMap metadata;
    };
    struct VtRecord {
        std::string name;
        DpmMap metadata;
        std::uint32_t object = 0;
        std::vector<std::uint32_t> documents;
    };
    struct VtDocument {
        std::string name;
        DpmMap metadata;
        std::uint32_t object = 0, record_object = 0, first_page = 0, last_page = 0;
    };
    std::optional<std::uint32_t> dpart_root_object_;
    std::optional<std::uint32_t> dpart_root_node_object_;
    std::vector<VtJobDocument> vt_job_documents_;
    std::vector<VtRecord> vt_records_;
    std::vector<VtDocument> vt_documents_;
    std::uint32_t first_structure_element_ = 0;

    std::vector<std::pair<std::string, std::uint32_t>> ext_gstates_;
    std::uint32_t next_extgstate_number_ = 1;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> opacity_ext_gstates_;
    std::map<std::uint8_t, std::string> blend_ext_gstates_;

    std::map<std::string, FontResource> fonts_by_name_;
    std::uint32_t next_font_number_ = 1;
    std::map<Type3FontKey, Type3FontResource> type3_fonts_;
    std::uint32_t type3_counter_ = 1;
    std::map<std::uint32_t, std::set<std::string>> document_fonts_;
    // A shaped run's show operators by font, size and text; no show when shaping gave nothing.
    // Its glyph texts join the font's ToUnicode entries when the run is first written. A run
    // found by shaping ahead counts its draws still to be written and is let go after the last:
    // a long document's pages would otherwise hold every run's show until the document ends.
    struct ShapedShow {
        EncodedShow shaped;
        std::uint32_t draws_left = 0;  // 0: not counted, kept for the document
        bool ready = false;   // shaped, ahead or by a draw
        bool queued = false;  // a job of runs_to_shape_ points at it
        bool written = false;
    };
    std::unordered_map<std::string, ShapedShow> shaped_show_cache_;
    // A run shown from the cache; its glyph texts join the font's when it is first written.
    struct ShownRun {
        const std::string* key = nullptr;  // the entry's own key
        ShapedShow* entry = nullptr;
        FontResource* font = nullptr;
    };
    // A run shaped where the cache had no show for it yet.
    struct ShapedRun {
        std::string key;
        EncodedShow shaped;
        FontResource* font = nullptr;
    };
    struct GlyphTextUse {
        FontResource* font = nullptr;
        std::uint16_t glyph = 0;
        std::string_view text;  // in the page's commands
    };
    struct ListedGlyphTexts {
        FontResource* font = nullptr;
        const GlyphTextList* texts = nullptr;
    };
    struct WinAnsiReport {
        std::string font_name;
        std::string_view text;  // in the page's commands
        std::uint32_t lossy = 0, fallback = 0;
        bool flat = false;
    };
    using TextEffect = std::variant<ShownRun, ShapedRun, GlyphTextUse, ListedGlyphTexts, WinAnsiReport>;
    // Applies one change; a counted run's last draw lets its cache entry go, at once or, with
    // `retired`, once the caller is done with the entries its effects point at.
    void apply_text_effect(TextEffect& effect, std::vector<const std::string*>* retired);
    // The key of the run being written, its buffer kept from run to run.
    std::string shaped_key_scratch_;
    // What one worker keeps from page to page of a batch, which it formats apart from the shaping
    // cache: the shows it shaped, let go past kMaxWorkerShows between pages, those of their words
    // (not shared, so that the workers do not wait on one lock), and per font the glyphs it has
    // handed on a text for, with those texts, which outlive the shows. Its pages come in page
    // order, so a glyph's text handed on for an earlier page is in the font's texts before a later
    // page's effects are applied.
    struct WorkerShows {
        static constexpr std::size_t kMaxWorkerShows = 4096;
        std::unordered_map<std::string, EncodedShow> shows;
        WordShowMemo word_shows;
        std::unordered_map<const FontResource*, fonts::GlyphSet> glyphs_with_text;
        std::deque<std::string> handed_texts;
    };
    struct DeferredText {
        std::vector<TextEffect> effects;
        std::string key_scratch;
        WorkerShows* worker_shows = nullptr;
    };
    struct RunShapingJob {
        ShapedShow* entry = nullptr;  // the cache's nodes stay where they are
        const fonts::FontFaceEntry* face = nullptr;
        std::string_view text;  // in the commands of a page not yet written
        canvas::I32F32 size;
    };
    // Per part of the document's pages: the runs it draws first.
    std::vector<std::vector<RunShapingJob>> runs_to_shape_;
    // The shows of the words of the shaped runs, for the document's runs that share words.
    std::unique_ptr<WordShowMemo> word_shows_ = std::make_unique<WordShowMemo>();

    ImageResourceLookup image_lookup_;
    RasterServices raster_services_;
    // Rasters by the parameters they depend on, kept also when they came out empty.
    // Embedded group rasters by what they depend on, kept also when they came out empty.
    std::unordered_map<std::string, std::optional<PlacedGroupRaster>> group_rasters_;
    // Rasters made ahead for the pages being registered, by slot key, until their slot is filled.
    std::unordered_map<std::string, MadeGroupRaster> made_group_rasters_;
    std::unordered_map<std::string, EncodedDrawImage, SharedStringHash, std::equal_to<>> made_images_;
    // The encoded bytes of the rasters and images made ahead and not taken yet.
    std::size_t made_ahead_bytes_ = 0;
    std::unordered_map<std::string, std::uint64_t> form_digests_;
    std::unordered_map<std::string, std::optional<MaskImage>> mask_coverages_;
    // Image names by source text.
    std::unordered_map<std::string, std::string, SharedStringHash, std::equal_to<>> image_names_;
    std::unordered_map<std::uint64_t, std::pair<std::string, std::uint32_t>> image_content_names_;
    // The pixel window embedded for a clipped image's key; keys without one hold the whole image.
    std::unordered_map<std::string, canvas::ImageCropWindow, SharedStringHash, std::equal_to<>> image_crop_windows_;
    std::vector<std::pair<std::string, std::uint32_t>> image_xobjects_;
    std::uint32_t next_image_number_ = 1;

    std::vector<std::pair<std::string, std::uint32_t>> shadings_;
    std::uint32_t shading_counter_ = 1;
    std::unordered_map<std::uint64_t, std::string> shading_names_;
    std::unordered_map<std::uint64_t, std::string> shading_mask_ext_gstates_;

    RegisteredForms registered_forms_;
    std::unordered_map<std::string, bool> isolated_forms_;
    std::unordered_map<std::string, std::string> form_names_;
    std::unordered_map<std::uint64_t, std::pair<std::string, std::uint32_t>> form_content_names_;
    std::vector<std::pair<std::string, std::uint32_t>> form_xobjects_;
    std::uint32_t next_form_number_ = 1;
    std::set<std::string> forms_in_progress_;
    std::unordered_map<std::string, bool> forms_holding_tags_;
    std::unordered_map<std::string, std::uint64_t> form_definitions_;
    std::unordered_map<std::string, std::uint64_t> tagged_form_copies_;
    // Recorded copies of tagged forms copied more than once, by form and circumstances; shared
    // with the copies replaying them, as a form registered meanwhile lets them all go.
    std::unordered_map<std::string, std::shared_ptr<const TaggedCopyRecording>> tagged_copy_recordings_;
    std::size_t tagged_copy_recordings_forms_ = 0;
    std::unordered_map<std::string, std::string> soft_mask_ext_gstates_;
    std::set<std::string> known_losses_reported_;

    std::vector<PendingPageEncode> pending_pages_;
    std::size_t pending_raw_bytes_ = 0;
    std::shared_ptr<CompiledFlowCache> compiled_flow_cache_;
    // A font name as written, with the name it resolves to and its resource, once the resource
    // exists: compiled records name the same few fonts again and again.
    struct ResolvedFontName {
        std::string canonical;
        FontResource* font = nullptr;  // a node of fonts_by_name_, which never lets go of one
        std::string_view key;          // that node's key
    };
    std::unordered_map<std::string, ResolvedFontName, SharedStringHash, std::equal_to<>> resolved_font_names_;
    // The resource a font name resolves to, when it was resolved before; null otherwise.
    [[nodiscard]] const ResolvedFontName* known_font(std::string_view name);
    struct CompiledFlowCounters {
        std::uint32_t parallel_pages = 0, worker_encoded_pages = 0, fallback_pages = 0, reject_shape_pages = 0,
                      reject_count_pages = 0, reject_command_pages = 0, reject_transform_pages = 0;
        std::uint64_t shader_ns = 0, pipeline_ns = 0, write_ns = 0;
    } compiled_flow_;

    std::vector<StructureElementRecord> structure_elements_;
    // The elements of the page being written by the sequence the canvas gave them, so that content
    // painted after its element closed still nests in it.
    std::unordered_map<std::uint32_t, std::uint32_t> page_elements_by_sequence_;
    std::set<std::string> optional_content_groups_;
    std::vector<std::pair<std::string, std::uint32_t>> optional_content_objects_;

    PdfWriterStatistics stats_;
};

// One laid-out document into a byte buffer or a file sink: begin, every page, finish. The
// document is taken so that each page's display list goes once the page is written. The result
// is the byte count; the caller flushes a file sink afterwards.
[[nodiscard]] WriterResult<std::uint64_t> write_pdf_to_buffer(canvas::Document document,
                                                              std::shared_ptr<const fonts::FontRegistry> font_registry,
                                                              const PdfDocumentOptions& options,
                                                              std::vector<std::uint8_t>& out,
                                                              std::shared_ptr<trace::EventLog> jit_log,
                                                              std::shared_ptr<trace::EventLog> perf_log,
                                                              ImageResourceLookup image_lookup = nullptr,
                                                              RasterServices rasters = {});
[[nodiscard]] WriterResult<std::uint64_t> write_pdf_to_file(canvas::Document document,
                                                            std::shared_ptr<const fonts::FontRegistry> font_registry,
                                                            const PdfDocumentOptions& options, PdfFileSink& sink,
                                                            std::shared_ptr<trace::EventLog> jit_log,
                                                            std::shared_ptr<trace::EventLog> perf_log,
                                                            ImageResourceLookup image_lookup = nullptr,
                                                            RasterServices rasters = {});

// " /TrimBox [...] /BleedBox [...] /CropBox [...]" for printing profiles or a bleed, else "".
[[nodiscard]] std::string format_page_boxes(PdfProfile profile, const canvas::PageInfo& info);

}  // namespace qm::pdf
