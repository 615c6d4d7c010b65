#include "pdf/cmaps.h"

#include <string_view>
#include <vector>

#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::size_t kEntriesPerBlock = 100;
constexpr std::string_view kIdentitySystemInfo =
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n";

struct CMapFrame {
    std::string_view system_info;
    std::string_view name;
    bool wmode;
    std::string_view code_space;
    std::string_view block;  // "bfchar" or "cidchar"
};

std::string build_cmap(const CMapFrame& frame, const std::vector<std::string>& entries) {
    std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n";
    out += frame.system_info;
    out += frame.name;
    out += "/CMapType 2 def\n";
    if (frame.wmode) out += "/WMode 0 def\n";
    out += "1 begincodespacerange\n";
    out += frame.code_space;
    out += "endcodespacerange\n";
    for (std::size_t start = 0; start < entries.size(); start += kEntriesPerBlock) {
        const std::size_t end = std::min(entries.size(), start + kEntriesPerBlock);
        out += std::to_string(end - start) + " begin" + std::string(frame.block) + "\n";
        for (std::size_t i = start; i < end; ++i) out += entries[i];
        out += "end" + std::string(frame.block) + "\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

}  // namespace

std::string write_identity_tounicode_cmap(const std::map<std::uint16_t, std::string>& glyph_texts) {
    std::vector<std::string> entries;
    entries.reserve(glyph_texts.size());
    for (const auto& [glyph, text] : glyph_texts)
        if (!text.empty()) entries.push_back("<" + hex_digits(glyph, 4) + "> <" + utf16_hex(text) + ">\n");
    return build_cmap({kIdentitySystemInfo, "/CMapName /Adobe-Identity-UCS def\n", false, "<0000> <FFFF>\n", "bfchar"},
                      entries);
}

std::string write_cff_subset_cmap(const std::map<std::uint16_t, std::uint16_t>& glyph_map) {
    std::vector<std::string> entries;
    entries.reserve(glyph_map.size());
    for (const auto& [glyph, subset_glyph] : glyph_map)
        entries.push_back("<" + hex_digits(glyph, 4) + "> " + std::to_string(subset_glyph) + "\n");
    return build_cmap({kIdentitySystemInfo, "/CMapName /QuillMark-CFFSubset def\n", true, "<0000> <FFFF>\n", "cidchar"},
                      entries);
}

std::string write_type3_tounicode_cmap(const std::map<std::uint8_t, std::string>& code_texts) {
    std::vector<std::string> entries;
    entries.reserve(code_texts.size());
    for (const auto& [code, text] : code_texts)
        entries.push_back("<" + hex_digits(code, 2) + "> <" + utf16_hex(text) + ">\n");
    return build_cmap({"/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n",
                       "/CMapName /QuillMark-Type3-UCS def\n", false, "<00> <FF>\n", "bfchar"},
                      entries);
}

}  // namespace qm::pdf
