// The finishing pass: everything the pages refer to but that could only be written once every
// page was known, the conformance objects of the profile, the catalog, the cross-reference
// table and the trailer, then the diagnostics records.

#include <algorithm>
#include <array>
#include <chrono>
#include <map>

#include "base/numeric.h"
#include "base/panic.h"
#include "pdf/document_identifier.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_format.h"
#include "pdf/structure_tree.h"
#include "pdf/vt_parts.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pdf {

namespace {

constexpr std::uint32_t kPageTreeRootObject = 2;
constexpr std::uint32_t kResourcesObject = 3;
constexpr std::string_view kPdf2Namespace = "http://iso.org/pdf2/ssn";
constexpr std::string_view kInstanceSuffix = "quillmark-pdf-instance-v1";
// The ParentTree array of a page has one entry per marked-content identifier up to the largest,
// so identifiers are bounded to keep the output linear in the input.
constexpr std::uint32_t kMaxMarkedContentId = 1U << 20;

// The element's marked content, its own first, then that on later pages.
std::vector<MarkedContentPiece> marked_content_pieces(const StructureElementRecord& node) {
    std::vector<MarkedContentPiece> pieces;
    if (node.mcid) pieces.push_back(MarkedContentPiece{*node.mcid, node.form_stream, node.page_index});
    pieces.insert(pieces.end(), node.continued_content.begin(), node.continued_content.end());
    return pieces;
}

std::string format_resource_dict(const std::vector<std::pair<std::string, std::uint32_t>>& entries, bool escape) {
    std::vector<std::string> items;
    items.reserve(entries.size());
    for (const auto& [name, object] : entries)
        items.push_back("/" + (escape ? escape_pdf_name(name) : name) + " " + std::to_string(object) + " 0 R");
    return "<< " + join_with_spaces(items) + " >>";
}

std::string format_object_references(const std::vector<std::uint32_t>& numbers) {
    std::vector<std::string> items;
    items.reserve(numbers.size());
    for (std::uint32_t number : numbers) items.push_back(std::to_string(number) + " 0 R");
    return join_with_spaces(items);
}

// One cross-reference entry onto the table: the offset or object number in ten digits, then the tail.
void append_xref_entry(std::string& table, std::uint64_t number, std::string_view tail) {
    QM_VERIFY(number <= kMaxXrefOffset);
    std::array<char, 10> digits;
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, number /= 10)
        *digit = static_cast<char>('0' + number % 10);
    table.append(digits.data(), digits.size());
    table += tail;
}

std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::optional<PdfInstanceIdentity> PdfDocumentWriter::pdf_instance_id(std::string_view profile_name,
                                                                      std::string_view lang, std::string_view title,
                                                                      std::span<const std::uint8_t> icc_profile,
                                                                      std::string_view identifier,
                                                                      std::string_view info, std::string_view timestamp) {
    if (!identity_hashing_) return std::nullopt;
    identity_hashing_ = false;
    Sha256 state = identity_hash_;
    auto field = [&state](std::string_view bytes) {
        std::array<std::uint8_t, 8> length{};
        for (int i = 0; i < 8; ++i) length[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes.size() >> (56 - 8 * i));
        state.update(length);
        state.update(bytes);
    };
    field(profile_name);
    field(lang);
    field(title);
    field(bytes_as_text(icc_profile));
    field(identifier);
    field(info);
    const Sha256Digest a = Sha256(state).finalize();
    state.update(timestamp);
    state.update(kInstanceSuffix);
    const Sha256Digest b = std::move(state).finalize();
    PdfInstanceIdentity identity;
    identity.timestamp = std::string(timestamp);
    identity.document_uuid = format_uuid_v8(std::span<const std::uint8_t, 16>(a.data(), 16));
    identity.instance_uuid = format_uuid_v8(std::span<const std::uint8_t, 16>(b.data(), 16));
    for (std::size_t i = 0; i < 16; ++i) identity.instance_hex += hex_digits(b[i], 2);
    return identity;
}

WriterResult<Unit> PdfDocumentWriter::write_resources_and_page_tree() {
    std::vector<std::pair<std::string, std::uint32_t>> fonts;
    for (const auto& [key, font] : fonts_by_name_) {
        const std::uint32_t offset = font.kind == FontKind::Standard ? 0 : font.kind == FontKind::EmbeddedSimple ? 2 : 4;
        fonts.emplace_back(font.resource_name, font.first_object + offset);
    }
    for (const auto& [key, type3] : type3_fonts_) fonts.emplace_back(type3.resource_name, type3.object);
    std::string resources = "<< /Font " + format_resource_dict(fonts, false);
    std::vector<std::pair<std::string, std::uint32_t>> xobjects = image_xobjects_;
    xobjects.insert(xobjects.end(), form_xobjects_.begin(), form_xobjects_.end());
    if (!xobjects.empty()) resources += " /XObject " + format_resource_dict(xobjects, false);
    if (!ext_gstates_.empty()) resources += " /ExtGState " + format_resource_dict(ext_gstates_, false);
    if (!shadings_.empty()) resources += " /Shading " + format_resource_dict(shadings_, false);
    if (!optional_content_objects_.empty())
        resources += " /Properties " + format_resource_dict(optional_content_objects_, true);
    resources += " >>";
    TRY(write_object(kResourcesObject, resources));

    std::uint32_t total = 0;
    std::vector<std::uint32_t> nodes;
    for (const PageTreeNode& node : page_tree_nodes_) {
        TRY(write_object(node.object, "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(node.kids.size()) +
                                          " /Kids [" + format_object_references(node.kids) + "] >>"));
        total = saturating_add(total, saturating_u32(node.kids.size()));
        nodes.push_back(node.object);
    }
    return write_object(kPageTreeRootObject, "<< /Type /Pages /Count " + std::to_string(total) + " /Kids [" +
                                                 format_object_references(nodes) + "] >>");
}

WriterResult<std::optional<std::uint32_t>> PdfDocumentWriter::write_structure_tree() {
    std::vector<StructureElementRecord> nodes =
        order_structure_nodes(build_table_header_map(std::move(structure_elements_)));
    structure_elements_.clear();
    identify_notes(nodes);
    if (jit_log_) {
        for (const StructureElementRecord& node : nodes) {
            if (!node.table_semantics) continue;
            for (const std::string& code : node.table_semantics->header_issues())
                jit_log_->write_line(trace::JsonLine("pdf.table_header_issue")
                                         .number("document", node.document_first_element)
                                         .number("table", node.table_semantics->table_key)
                                         .number_or_null("cell", node.table_semantics->cell_key)
                                         .text("code", code)
                                         .finish());
        }
    }
    const PdfProfile profile = options_.pdf_profile;
    const bool namespaced =
        profile == PdfProfile::PdfUa2 || profile == PdfProfile::WtPdf1r || profile == PdfProfile::WtPdf1a;
    const auto n = saturating_u32(nodes.size());
    const std::uint32_t first = reserve_object_numbers(saturating_add(n, namespaced ? 4u : 2u));
    const std::uint32_t parent_tree = first + n, root = first + n + 1, document = first + n + 2,
                        namespace_object = first + n + 3;
    std::map<std::string, std::uint32_t> ids;
    for (std::uint32_t i = 0; i < n; ++i)
        if (nodes[i].id) ids[*nodes[i].id] = first + i;
    const std::optional<std::uint32_t> id_tree = ids.empty() ? std::nullopt : std::optional(next_object_number());
    for (const StructureElementRecord& node : nodes)
        for (const MarkedContentPiece& piece : marked_content_pieces(node))
            if (piece.mcid >= kMaxMarkedContentId)
                return make_err(WriterIoError::invalid_input("marked-content identifier " + std::to_string(piece.mcid) +
                                                             " exceeds " + std::to_string(kMaxMarkedContentId - 1)));
    const std::vector<std::optional<std::string>> languages = written_languages(nodes, options_.document_lang);
    std::vector<std::vector<std::uint32_t>> children(n);
    for (std::uint32_t i = 0; i < n; ++i)
        if (nodes[i].parent && *nodes[i].parent < n) children[*nodes[i].parent].push_back(i);
    // Parent-tree arrays by key: one per page, one per tagged form.
    std::map<std::uint32_t, std::vector<std::optional<std::uint32_t>>> parent_arrays;
    for (std::uint32_t key : page_parent_tree_keys_) parent_arrays[key];
    std::vector<std::uint32_t> root_kids;
    for (std::uint32_t i = 0; i < n; ++i) {
        const StructureElementRecord& node = nodes[i];
        if (node.page_index >= page_objects_.size()) continue;
        const bool has_parent = node.parent && *node.parent < n;
        const std::uint32_t p = has_parent ? first + *node.parent : namespaced ? document : root;
        // An element cut across pages holds its content and children page by page, its own
        // content on a page before the children it holds there.
        const std::vector<MarkedContentPiece> pieces = marked_content_pieces(node);
        std::vector<std::pair<std::uint32_t, std::string>> paged_kids;
        for (const MarkedContentPiece& piece : pieces) {
            if (piece.page_index >= page_objects_.size()) continue;
            const std::string page = std::to_string(page_objects_[piece.page_index]);
            std::string reference = "<< /Type /MCR /Pg " + page + " 0 R";
            if (piece.form_stream) reference += " /Stm " + std::to_string(piece.form_stream->object) + " 0 R";
            reference += " /MCID " + std::to_string(piece.mcid) + " >>";
            // A bare MCID stands for marked content of the element's own page's content stream.
            if (!piece.form_stream && piece.page_index == node.page_index) reference = std::to_string(piece.mcid);
            paged_kids.emplace_back(piece.page_index, std::move(reference));
        }
        for (std::uint32_t child : children[i])
            paged_kids.emplace_back(nodes[child].page_index, std::to_string(first + child) + " 0 R");
        if (!node.continued_content.empty())
            std::stable_sort(paged_kids.begin(), paged_kids.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> kids;
        for (auto& [page, kid] : paged_kids) kids.push_back(std::move(kid));
        const std::string k = kids.size() == 1 ? kids[0] : "[" + join_with_spaces(kids) + "]";
        std::string body = "<< /Type /StructElem /S /" + escape_pdf_name(node.role) + " /P " + std::to_string(p) +
                           " 0 R /Pg " + std::to_string(page_objects_[node.page_index]) + " 0 R /K " + k;
        if (languages[i]) body += " /Lang " + pdf_text_string(*languages[i]);
        if (node.alt) body += " /Alt " + pdf_text_string(*node.alt);
        if (node.actual_text) body += " /ActualText " + pdf_text_string(*node.actual_text);
        if (auto attributes = format_table_attributes(node)) body += *attributes;
        if (node.id) body += " /ID " + pdf_text_string(*node.id);
        TRY(write_object(first + i, body + " >>"));
        if (!has_parent) root_kids.push_back(first + i);
        for (const MarkedContentPiece& piece : pieces) {
            if (piece.page_index >= page_objects_.size()) continue;
            auto& array = parent_arrays[piece.form_stream ? piece.form_stream->parent_tree_key
                                                          : page_parent_tree_keys_[piece.page_index]];
            if (array.size() <= piece.mcid) array.resize(static_cast<std::size_t>(piece.mcid) + 1);
            array[piece.mcid] = first + i;
        }
    }
    std::vector<std::string> nums;
    for (const auto& [key, array] : parent_arrays) {
        std::vector<std::string> entries;
        for (const auto& entry : array) entries.push_back(entry ? std::to_string(*entry) + " 0 R" : std::string("null"));
        nums.push_back(std::to_string(key) + " [" + join_with_spaces(entries) + "]");
    }
    TRY(write_object(parent_tree, "<< /Nums [" + join_with_spaces(nums) + "] >>"));
    std::string kids = "[" + format_object_references(root_kids) + "]";
    if (namespaced) {
        TRY(write_object(namespace_object, "<< /Type /Namespace /NS (" + std::string(kPdf2Namespace) + ") >>"));
        TRY(write_object(document, "<< /Type /StructElem /S /Document /P " + std::to_string(root) + " 0 R /NS " +
                                       std::to_string(namespace_object) + " 0 R /K " + kids + " >>"));
        kids = "[" + std::to_string(document) + " 0 R]";
    }
    std::string id_tree_entry;
    if (id_tree) {
        TRY(write_name_tree(*id_tree, ids));
        id_tree_entry = " /IDTree " + std::to_string(*id_tree) + " 0 R";
    }
    TRY(write_object(root, "<< /Type /StructTreeRoot /K " + kids + " /ParentTree " + std::to_string(parent_tree) +
                               " 0 R" + id_tree_entry + " >>"));
    // Numbers reserved for nodes on pages that do not exist stay unwritten: they become free entries.
    return std::optional<std::uint32_t>(root);
}

WriterResult<Unit> PdfDocumentWriter::write_document_parts() {
    if (page_objects_.empty() || page_objects_.size() != page_dparts_.size())
        return make_err(vt_job_invalid_error("DPart page coverage does not match the rendered job"));
    if (!vt_job_documents_.empty() && vt_job_documents_.size() != vt_documents_.size())
        return make_err(vt_job_invalid_error("fewer input documents than declared in pdf_vt_job"));
    for (const VtDocument& part : vt_documents_) {
        std::string body = "<< /Type /DPart /Parent " + std::to_string(part.record_object) + " 0 R /Start " +
                           std::to_string(page_objects_[part.first_page]) + " 0 R";
        if (part.last_page != part.first_page) body += " /End " + std::to_string(page_objects_[part.last_page]) + " 0 R";
        TRY(write_object(part.object, body + format_dpm_entry(part.name, part.metadata) + " >>"));
    }
    std::vector<std::uint32_t> records;
    for (const VtRecord& record : vt_records_) {
        TRY(write_object(record.object, "<< /Type /DPart /Parent " + std::to_string(*dpart_root_node_object_) +
                                            " 0 R /DParts [" + format_object_references(record.documents) + "]" +
                                            format_dpm_entry(record.name, record.metadata) + " >>"));
        records.push_back(record.object);
    }
    const std::string job_id = options_.pdf_vt_job ? options_.pdf_vt_job->id : "Job";
    const DpmMap job_metadata = options_.pdf_vt_job ? options_.pdf_vt_job->metadata : DpmMap{};
    TRY(write_object(*dpart_root_node_object_, "<< /Type /DPart /Parent " + std::to_string(*dpart_root_object_) +
                                                   " 0 R /DParts [" + format_object_references(records) + "]" +
                                                   format_dpm_entry(job_id, job_metadata) + " >>"));
    return write_object(*dpart_root_object_, "<< /Type /DPartRoot /DPartRootNode " +
                                                 std::to_string(*dpart_root_node_object_) +
                                                 " 0 R /NodeNameList [/Job /Record /Document] /RecordLevel 1 >>");
}

WriterResult<Unit> PdfDocumentWriter::write_xref_and_trailer(std::optional<std::uint32_t> info_object,
                                                             const std::optional<std::string>& identifier) {
    // Numbers reserved but never written are listed as free entries, linked in ascending order.
    const std::uint64_t startxref = byte_offset_;
    const std::uint32_t size = next_object_number_ == 0 ? 1 : next_object_number_;
    std::vector<std::uint32_t> free_numbers;
    for (std::uint32_t n = 1; n < size; ++n)
        if (n >= xref_offsets_.size() || xref_offsets_[n] == 0) free_numbers.push_back(n);
    std::string table = "xref\n0 " + std::to_string(size) + "\n";
    table.reserve(table.size() + std::size_t{size} * 20);
    append_xref_entry(table, free_numbers.empty() ? 0 : free_numbers.front(), " 65535 f \n");
    std::size_t next_free = 0;
    for (std::uint32_t n = 1; n < size; ++n) {
        if (next_free < free_numbers.size() && free_numbers[next_free] == n) {
            ++next_free;
            append_xref_entry(table, next_free < free_numbers.size() ? free_numbers[next_free] : 0, " 00001 f \n");
        } else {
            append_xref_entry(table, xref_offsets_[n], " 00000 n \n");
        }
    }
    TRY(write_bytes(table));
    std::string trailer = "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R";
    if (info_object) trailer += " /Info " + std::to_string(*info_object) + " 0 R";
    if (identifier) trailer += " /ID [<" + *identifier + "> <" + *identifier + ">]";
    trailer += " >>\nstartxref\n" + std::to_string(startxref) + "\n%%EOF";
    return write_bytes(trailer);
}

void PdfDocumentWriter::write_font_usage_record() const {
    if (!jit_log_) return;
    std::vector<std::string> docs;
    for (const auto& [document, names] : document_fonts_) {
        std::vector<std::string> fonts;
        for (const std::string& name : names) {
            const auto font = fonts_by_name_.find(fonts::normalize_font_family_key(name));
            const std::size_t glyphs = font == fonts_by_name_.end() ? 0 : font->second.glyph_texts.size();
            fonts.push_back(trace::JsonLine().text("name", name).number("glyphs", glyphs).finish());
        }
        docs.push_back(trace::JsonLine().number("doc_id", document).raw("fonts", trace::json_array(fonts)).finish());
    }
    jit_log_->write_line(trace::JsonLine("jit.fonts").raw("docs", trace::json_array(docs)).finish());
}

void PdfDocumentWriter::write_link_records(std::uint64_t started_ns, bool metadata, bool output_intent, bool structure,
                                           bool dparts, bool embedded_files) const {
    if (!jit_log_ && !perf_log_) return;
    const double ms = static_cast<double>(now_ns() - started_ns) / 1e6;
    const PdfWriterStatistics& s = stats_;
    const std::uint64_t ratio = s.content_stream_raw_bytes == 0
                                    ? 1000000
                                    : std::uint64_t{s.content_stream_encoded_bytes} * 1000000 / s.content_stream_raw_bytes;
    const std::vector<std::pair<std::string_view, std::uint64_t>> totals = {
        {"bytes", byte_offset_},
        {"pages", page_objects_.size()},
        {"fonts", fonts_by_name_.size()},
        {"images", image_xobjects_.size()},
        {"forms", form_xobjects_.size()},
        {"shadings", shadings_.size()},
        {"extgstates", ext_gstates_.size()},
        {"image_bytes", s.image_bytes},
        {"content_stream_raw_bytes", s.content_stream_raw_bytes},
        {"content_stream_encoded_bytes", s.content_stream_encoded_bytes},
        {"content_stream_compressed", s.content_stream_compressed},
        {"content_stream_ratio_ppm", ratio},
        {"page_content_streams", s.page_content_streams},
        {"page_content_reused_references", s.page_content_reused_references},
        {"tagged_form_copies", s.tagged_form_copies},
        {"tagged_form_copies_formatted", s.tagged_form_copies_formatted},
    };
    const std::vector<std::pair<std::string_view, std::uint64_t>> font_programs = {
        {"font_program_source_bytes", s.font_program_source_bytes},
        {"font_program_subset_bytes", s.font_program_subset_bytes},
        {"font_program_encoded_bytes", s.font_program_encoded_bytes},
        {"font_program_subsets", s.font_program_subsets},
        {"font_program_compressed", s.font_program_compressed},
        {"font_program_subset_glyphs", s.font_program_subset_glyphs},
    };
    const PdfProfile profile = options_.pdf_profile;
    if (jit_log_) {
        trace::JsonLine link("jit.link");
        link.milliseconds("ms", ms);
        for (const auto& [name, value] : totals) link.number(name, value);
        for (const auto& [name, value] : font_programs) link.number(name, value);
        jit_log_->write_line(link.finish());
        jit_log_->write_line(trace::JsonLine("jit.pdf_profile")
                                 .text("pdf_version", pdf_version_text(options_.pdf_version))
                                 .text("pdf_profile", pdf_profile_name(profile))
                                 .boolean("metadata", metadata)
                                 .boolean("output_intent", output_intent)
                                 .boolean("tagged_structure", emits_tagged_structure(profile))
                                 .boolean("struct_tree_root", structure)
                                 .boolean("page_boxes", uses_pdfx_page_boxes(profile))
                                 .boolean("pdfvt_dpart_root", dparts)
                                 .boolean("embedded_files", embedded_files)
                                 .boolean("pdf_declaration", profile == PdfProfile::WtPdf1r || profile == PdfProfile::WtPdf1a)
                                 .boolean("requires_output_intent", requires_output_intent(profile))
                                 .boolean("requires_embedded_fonts", requires_embedded_fonts(profile))
                                 .finish());
    }
    if (perf_log_) {
        perf_log_->log_span("pdf.link", std::nullopt, ms);
        const std::pair<std::string_view, std::uint64_t> stages[] = {
            {"compile.flow.pdf_shader", compiled_flow_.shader_ns},
            // Compression runs inside the pipeline stage's workers and is not timed apart.
            {"compile.flow.compress", 0},
            {"compile.flow.pipeline", compiled_flow_.pipeline_ns},
            {"compile.flow.write", compiled_flow_.write_ns}};
        for (const auto& [stage, ns] : stages) perf_log_->log_span(stage, std::nullopt, static_cast<double>(ns) / 1e6);
        std::vector<trace::CountPair> counts;
        for (const auto& [name, value] : totals) counts.push_back({name, value});
        const CompiledFlowCounters& f = compiled_flow_;
        for (const trace::CountPair& pair : {trace::CountPair{"compiled_flow_parallel_pages", f.parallel_pages},
                                             trace::CountPair{"compiled_flow_worker_encoded_pages", f.worker_encoded_pages},
                                             trace::CountPair{"compiled_flow_fallback_pages", f.fallback_pages},
                                             trace::CountPair{"compiled_flow_reject_shape_pages", f.reject_shape_pages},
                                             trace::CountPair{"compiled_flow_reject_count_pages", f.reject_count_pages},
                                             trace::CountPair{"compiled_flow_reject_command_pages", f.reject_command_pages},
                                             trace::CountPair{"compiled_flow_reject_transform_pages",
                                                              f.reject_transform_pages}})
            counts.push_back(pair);
        for (const auto& [name, value] : font_programs) counts.push_back({name, value});
        counts.push_back({"profile_metadata", metadata ? 1u : 0u});
        counts.push_back({"profile_output_intent", output_intent ? 1u : 0u});
        counts.push_back({"profile_tagged_structure", structure ? 1u : 0u});
        counts.push_back({"profile_pdfvt_dpart_root", dparts ? 1u : 0u});
        counts.push_back({"profile_embedded_files", embedded_files ? 1u : 0u});
        perf_log_->log_counts("pdf.link", std::nullopt, counts);
    }
}

WriterResult<std::uint64_t> PdfDocumentWriter::finish() && {
    const std::uint64_t started = now_ns();
    TRY(encode_pages_parallel());
    if (open_page_tree_node_) {
        page_tree_nodes_.push_back(std::move(*open_page_tree_node_));
        open_page_tree_node_.reset();
    }
    write_font_usage_record();
    TRY(write_font_objects());
    for (const std::string& group : optional_content_groups_) {
        const std::uint32_t object = next_object_number();
        TRY(write_object(object, "<< /Type /OCG /Name " + pdf_text_string(group) +
                                     " /Intent [/View /Design] /Usage << /View << /ViewState /ON >> /Print << "
                                     "/PrintState /ON >> >> >>"));
        optional_content_objects_.emplace_back(group, object);
    }
    TRY(write_resources_and_page_tree());
    const PdfProfile profile = options_.pdf_profile;
    std::optional<std::uint32_t> struct_tree_root;
    if (emits_tagged_structure(profile)) struct_tree_root = TRY(write_structure_tree());
    const bool dparts = dpart_root_object_ && dpart_root_node_object_;
    if (dparts) TRY(write_document_parts());

    const std::optional<OutputIntent>& intent = options_.output_intent;
    const std::string timestamp =
        options_.document_timestamp ? options_.document_timestamp->text() : default_document_timestamp().text();
    const std::optional<PdfInstanceIdentity> identity = pdf_instance_id(
        pdf_profile_name(profile), options_.document_lang.value_or(""), options_.document_title.value_or(""),
        intent ? std::span<const std::uint8_t>(intent->icc_profile) : std::span<const std::uint8_t>(),
        intent ? std::string_view(intent->identifier) : std::string_view(),
        intent && intent->info ? std::string_view(*intent->info) : std::string_view(), timestamp);

    std::optional<std::uint32_t> metadata_object, output_intent_object, filespec_object, names_object, info_object;
    if (profile != PdfProfile::None) {
        if (auto packet = write_xmp_metadata(profile, options_.pdf_version, options_.document_lang,
                                             options_.document_title, timestamp, identity)) {
            metadata_object = next_object_number();
            TRY(write_object(*metadata_object, format_metadata_stream_header(*packet)));
        }
        if (intent) {
            const std::uint32_t icc = next_object_number();
            TRY(write_icc_profile_stream(icc, intent->components, intent->icc_profile));
            output_intent_object = next_object_number();
            TRY(write_object(*output_intent_object, format_output_intent(*intent, icc, profile)));
        }
        if (profile == PdfProfile::PdfA4f) {
            const std::uint32_t embedded = next_object_number();
            TRY(write_object(embedded, format_embedded_file_header()));
            filespec_object = next_object_number();
            TRY(write_object(*filespec_object, format_embedded_filespec(embedded)));
            names_object = next_object_number();
            TRY(write_object(*names_object, "<< /Names [(" + std::string(kSeedFileName) + ") " +
                                                std::to_string(*filespec_object) + " 0 R] >>"));
        }
    }
    const bool info = (options_.document_title && profile != PdfProfile::PdfA4 && profile != PdfProfile::PdfA4e &&
                       profile != PdfProfile::PdfA4f) ||
                      uses_pdfx_page_boxes(profile);
    if (info) {
        info_object = next_object_number();
        TRY(write_object(*info_object, format_info_dictionary(options_.document_title, profile, identity)));
    }

    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (options_.document_lang) catalog += " /Lang " + pdf_text_string(*options_.document_lang);
    if (options_.document_title) catalog += " /ViewerPreferences << /DisplayDocTitle true >>";
    if (metadata_object) catalog += " /Metadata " + std::to_string(*metadata_object) + " 0 R";
    if (output_intent_object) catalog += " /OutputIntents [" + std::to_string(*output_intent_object) + " 0 R]";
    if (dparts) catalog += " /DPartRoot " + std::to_string(*dpart_root_object_) + " 0 R";
    if (names_object)
        catalog += " /Names << /EmbeddedFiles " + std::to_string(*names_object) + " 0 R >> /AF [" +
                   std::to_string(*filespec_object) + " 0 R]";
    if (!optional_content_objects_.empty()) {
        std::vector<std::uint32_t> numbers;
        for (const auto& group : optional_content_objects_) numbers.push_back(group.second);
        const std::string l = format_object_references(numbers);
        catalog += " /OCProperties << /OCGs [" + l + "] /D << /Order [" + l + "] /ON [" + l +
                   "] /AS [<< /Event /View /Category [/View] /OCGs [" + l + "] >> << /Event /Print /Category [/Print] "
                   "/OCGs [" + l + "] >>] >> >>";
    }
    if (struct_tree_root)
        catalog += " /StructTreeRoot " + std::to_string(*struct_tree_root) + " 0 R /MarkInfo << /Marked true >>";
    TRY(write_object(kCatalogObject, catalog + " >>"));

    std::optional<std::string> identifier;
    if (profile != PdfProfile::None) {
        const std::uint32_t size = next_object_number_ == 0 ? 1 : next_object_number_;
        identifier = identity ? identity->instance_hex
                              : fallback_document_id(profile, options_.pdf_version, options_.document_lang,
                                                     options_.document_title, saturating_u32(page_objects_.size()),
                                                     size - 1, saturating_u32(byte_offset_));
    }
    TRY(write_xref_and_trailer(info_object, identifier));
    write_link_records(started, metadata_object.has_value(), output_intent_object.has_value(),
                       struct_tree_root.has_value(), dparts, names_object.has_value());
    return byte_offset_;
}

}  // namespace qm::pdf
