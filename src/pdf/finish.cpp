// The finishing pass: everything the pages refer to but that could only be written once every
// page was known, then the catalog, the cross-reference table and the trailer.

#include "base/numeric.h"
#include "pdf/document_identifier.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::uint32_t kCatalogObject = 1;
constexpr std::uint32_t kPageTreeRootObject = 2;
constexpr std::uint32_t kResourcesObject = 3;

std::string format_resource_dict(const std::vector<std::pair<std::string, std::uint32_t>>& entries, bool escape) {
    std::string out = "<< ";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ' ';
        out += "/" + (escape ? escape_pdf_name(entries[i].first) : entries[i].first) + " " +
               std::to_string(entries[i].second) + " 0 R";
    }
    return out + " >>";
}

std::string format_object_references(const std::vector<std::uint32_t>& numbers) {
    std::string out;
    for (std::uint32_t number : numbers) {
        if (!out.empty()) out += ' ';
        out += std::to_string(number) + " 0 R";
    }
    return out;
}

std::string xref_entry(std::uint64_t offset, std::string_view tail) {
    std::string digits = std::to_string(offset);
    return std::string(10 - digits.size(), '0') + digits + std::string(tail);
}

}  // namespace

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

WriterResult<Unit> PdfDocumentWriter::write_xref_and_trailer(std::optional<std::uint32_t> info_object,
                                                             const std::optional<std::string>& identifier) {
    // Numbers reserved but never written are listed as free entries, linked in ascending order.
    const std::uint64_t startxref = byte_offset_;
    const std::uint32_t size = next_object_number_ == 0 ? 1 : next_object_number_;
    std::vector<std::uint32_t> free_numbers;
    for (std::uint32_t n = 1; n < size; ++n)
        if (n >= xref_offsets_.size() || xref_offsets_[n] == 0) free_numbers.push_back(n);
    std::string table = "xref\n0 " + std::to_string(size) + "\n";
    table += xref_entry(free_numbers.empty() ? 0 : free_numbers.front(), " 65535 f \n");
    std::size_t next_free = 0;
    for (std::uint32_t n = 1; n < size; ++n) {
        if (next_free < free_numbers.size() && free_numbers[next_free] == n) {
            ++next_free;
            table += xref_entry(next_free < free_numbers.size() ? free_numbers[next_free] : 0, " 00001 f \n");
        } else {
            table += xref_entry(xref_offsets_[n], " 00000 n \n");
        }
    }
    TRY(write_bytes(table));
    std::string trailer = "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R";
    if (info_object) trailer += " /Info " + std::to_string(*info_object) + " 0 R";
    if (identifier) trailer += " /ID [<" + *identifier + "> <" + *identifier + ">]";
    trailer += " >>\nstartxref\n" + std::to_string(startxref) + "\n%%EOF";
    return write_bytes(trailer);
}

WriterResult<std::uint64_t> PdfDocumentWriter::finish() && {
    if (open_page_tree_node_) {
        page_tree_nodes_.push_back(std::move(*open_page_tree_node_));
        open_page_tree_node_.reset();
    }
    TRY(write_font_objects());
    for (const std::string& group : optional_content_groups_) {
        const std::uint32_t object = next_object_number();
        TRY(write_object(object, "<< /Type /OCG /Name (" + escape_pdf_string_literal(group) +
                                     ") /Intent [/View /Design] /Usage << /View << /ViewState /ON >> /Print << "
                                     "/PrintState /ON >> >> >>"));
        optional_content_objects_.emplace_back(group, object);
    }
    TRY(write_resources_and_page_tree());

    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (options_.document_lang) catalog += " /Lang " + pdf_text_string(*options_.document_lang);
    if (options_.document_title) catalog += " /ViewerPreferences << /DisplayDocTitle true >>";
    if (!optional_content_objects_.empty()) {
        std::vector<std::uint32_t> numbers;
        for (const auto& group : optional_content_objects_) numbers.push_back(group.second);
        const std::string l = format_object_references(numbers);
        catalog += " /OCProperties << /OCGs [" + l + "] /D << /Order [" + l + "] /ON [" + l +
                   "] /AS [<< /Event /View /Category [/View] /OCGs [" + l + "] >> << /Event /Print /Category [/Print] "
                   "/OCGs [" + l + "] >>] >> >>";
    }
    catalog += " >>";
    TRY(write_object(kCatalogObject, catalog));

    std::optional<std::string> identifier;
    if (options_.pdf_profile != PdfProfile::None) {
        const std::uint32_t size = next_object_number_ == 0 ? 1 : next_object_number_;
        identifier = fallback_document_id(options_.pdf_profile, options_.pdf_version, options_.document_lang,
                                          options_.document_title, saturating_u32(page_objects_.size()), size - 1,
                                          saturating_u32(byte_offset_));
    }
    TRY(write_xref_and_trailer(std::nullopt, identifier));
    return byte_offset_;
}

}  // namespace qm::pdf
