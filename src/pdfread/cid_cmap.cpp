#include "pdfread/cid_cmap.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/decimal_text.h"

namespace qm::pdfread {
namespace {

bool valid_code_length(std::size_t length) { return length >= 1 && length <= 4; }

std::optional<std::uint32_t> cid_number(const CmapToken& token) {
    const auto* word = std::get_if<CmapWord>(&token);
    if (word == nullptr) return std::nullopt;
    const auto number = parse_decimal_integer(word->bytes, 0, 65535);
    if (!number) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

// Reads the entries of one block from `j`: `sources` hex strings (one code, or the low and high
// of a range) and a CID each, passed to add(length, range). Returns the index after `end`, or
// the end of the tokens.
template <typename Add>
std::size_t read_cid_block(const std::vector<CmapToken>& tokens, std::size_t j, std::string_view end,
                           std::size_t sources, Add&& add) {
    while (j < tokens.size()) {
        if (is_cmap_word(tokens[j], end)) return j + 1;
        const auto* low = cmap_hex_at(tokens, j);
        const auto* high = sources == 2 ? cmap_hex_at(tokens, j + 1) : low;
        const auto cid = j + sources < tokens.size() ? cid_number(tokens[j + sources]) : std::nullopt;
        if (low == nullptr || high == nullptr || !cid) {
            ++j;
            continue;
        }
        if (valid_code_length(low->size()) && low->size() == high->size() &&
            big_endian_code(*low) <= big_endian_code(*high))
            add(static_cast<std::uint8_t>(low->size()), CmapCidRange{big_endian_code(*low), big_endian_code(*high), *cid});
        j += sources + 1;
    }
    return j;
}

std::size_t read_codespaces(const std::vector<CmapToken>& tokens, std::size_t j, CidCmap& map) {
    while (j < tokens.size()) {
        if (is_cmap_word(tokens[j], "endcodespacerange")) return j + 1;
        const auto* low = cmap_hex_at(tokens, j);
        const auto* high = cmap_hex_at(tokens, j + 1);
        if (low == nullptr || high == nullptr) {
            ++j;
            continue;
        }
        if (valid_code_length(low->size()) && low->size() == high->size()) {
            CmapCodespace codespace;
            codespace.length = static_cast<std::uint8_t>(low->size());
            std::copy(low->begin(), low->end(), codespace.low.begin());
            std::copy(high->begin(), high->end(), codespace.high.begin());
            map.add_codespace(codespace);
        }
        j += 2;
    }
    return j;
}

bool matches(const CmapCodespace& codespace, std::span<const std::uint8_t> bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] < codespace.low[i] || bytes[i] > codespace.high[i]) return false;
    }
    return true;
}

void index_ranges(std::vector<CodeSegment>& segments, const std::vector<CmapCidRange>& ranges) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bounds;
    bounds.reserve(ranges.size());
    for (const CmapCidRange& range : ranges) bounds.emplace_back(range.low, range.high);
    segments = last_range_segments(bounds);
}

}  // namespace

CidCmap CidCmap::identity(bool vertical) {
    CidCmap map;
    map.vertical = vertical;
    map.add_codespace({2, {0, 0}, {0xFF, 0xFF}});
    map.add_cid_range(2, {0, 0xFFFF, 0});
    map.index();
    return map;
}

void CidCmap::add_codespace(const CmapCodespace& codespace) {
    if (codespaces_.size() < kMaxCodespaces) codespaces_.push_back(codespace);
}

void CidCmap::add_cid_range(std::uint8_t length, const CmapCidRange& range) { cids_[length - 1].ranges.push_back(range); }

void CidCmap::add_notdef_range(std::uint8_t length, const CmapCidRange& range) {
    notdefs_[length - 1].ranges.push_back(range);
}

void CidCmap::use(const CidCmap& used) {
    for (const CmapCodespace& codespace : used.codespaces_) add_codespace(codespace);
    for (std::size_t i = 0; i < 4; ++i) {
        cids_[i].ranges.insert(cids_[i].ranges.end(), used.cids_[i].ranges.begin(), used.cids_[i].ranges.end());
        notdefs_[i].ranges.insert(notdefs_[i].ranges.end(), used.notdefs_[i].ranges.begin(), used.notdefs_[i].ranges.end());
    }
}

void CidCmap::index() {
    for (std::size_t i = 0; i < 4; ++i) {
        index_ranges(cids_[i].segments, cids_[i].ranges);
        index_ranges(notdefs_[i].segments, notdefs_[i].ranges);
    }
}

CidCmap::CodeExtent CidCmap::code_extent_at(std::span<const std::uint8_t> bytes) const {
    for (std::size_t length = 1; length <= std::min<std::size_t>(4, bytes.size()); ++length) {
        for (const CmapCodespace& codespace : codespaces_) {
            if (codespace.length == length && matches(codespace, bytes, length)) return {length, true};
        }
    }
    std::size_t partial = 0;
    std::size_t shortest = 4;
    for (const CmapCodespace& codespace : codespaces_) {
        shortest = std::min<std::size_t>(shortest, codespace.length);
        if (matches(codespace, bytes, 1) && (partial == 0 || codespace.length < partial)) partial = codespace.length;
    }
    return {partial != 0 ? partial : shortest, false};
}

std::vector<CharacterCode> CidCmap::split(std::string_view text) const {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::vector<CharacterCode> codes;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::span<const std::uint8_t> rest = bytes.subspan(at);
        const CodeExtent extent = code_extent_at(rest);
        const std::size_t taken = std::min(extent.length, rest.size());
        CharacterCode code;
        code.code = big_endian_code(rest.first(taken));
        code.length = static_cast<std::uint8_t>(taken);
        code.cid = extent.in_codespace ? cid_of(code.length, code.code) : 0;
        codes.push_back(code);
        at += taken;
    }
    return codes;
}

std::uint16_t CidCmap::cid_of(std::uint8_t length, std::uint32_t code) const {
    if (!valid_code_length(length)) return 0;
    const RangesOfLength& cids = cids_[length - 1];
    if (const CodeSegment* segment = find_code_segment(cids.segments, code)) {
        const CmapCidRange& range = cids.ranges[segment->range];
        const std::uint64_t cid = std::uint64_t{range.cid} + (code - range.low);
        if (cid <= 0xFFFF) return static_cast<std::uint16_t>(cid);
    }
    const RangesOfLength& notdefs = notdefs_[length - 1];
    if (const CodeSegment* segment = find_code_segment(notdefs.segments, code))
        return static_cast<std::uint16_t>(notdefs.ranges[segment->range].cid);
    return 0;
}

CidCmap parse_cid_cmap(std::span<const std::uint8_t> bytes, CidCmap base) {
    const std::vector<CmapToken> tokens = tokenize_cmap(bytes);
    CidCmap map = std::move(base);
    const auto add_cids = [&map](std::uint8_t length, const CmapCidRange& range) { map.add_cid_range(length, range); };
    const auto add_notdefs = [&map](std::uint8_t length, const CmapCidRange& range) { map.add_notdef_range(length, range); };
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (is_cmap_word(tokens[i], "begincodespacerange")) {
            i = read_codespaces(tokens, i + 1, map);
        } else if (is_cmap_word(tokens[i], "begincidrange")) {
            i = read_cid_block(tokens, i + 1, "endcidrange", 2, add_cids);
        } else if (is_cmap_word(tokens[i], "begincidchar")) {
            i = read_cid_block(tokens, i + 1, "endcidchar", 1, add_cids);
        } else if (is_cmap_word(tokens[i], "beginnotdefrange")) {
            i = read_cid_block(tokens, i + 1, "endnotdefrange", 2, add_notdefs);
        } else if (is_cmap_word(tokens[i], "beginnotdefchar")) {
            i = read_cid_block(tokens, i + 1, "endnotdefchar", 1, add_notdefs);
        } else if (is_cmap_word(tokens[i], "usecmap") && i > 0) {
            if (is_cmap_word(tokens[i - 1], "/Identity-H") || is_cmap_word(tokens[i - 1], "/Identity-V"))
                map.use(CidCmap::identity(false));
            ++i;
        } else if (is_cmap_word(tokens[i], "/WMode") && i + 1 < tokens.size()) {
            map.vertical = is_cmap_word(tokens[i + 1], "1");
            i += 2;
        } else {
            ++i;
        }
    }
    map.index();
    return map;
}

}  // namespace qm::pdfread
