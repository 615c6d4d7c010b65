#pragma once
// CMaps that take a composite font's strings to character codes and CIDs (ISO 32000-1 §9.7.5,
// §9.7.6.2): codespace ranges, cidrange, cidchar and notdefrange entries, the writing mode, and
// the identity CMaps a CMap may use. Ranges stay ranges: a lookup is a binary search, however
// wide or many they are.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pdfread/cmap_tokens.h"

namespace qm::pdfread {

// One code of a shown string: its value and byte count, and the CID it selects.
struct CharacterCode {
    std::uint32_t code = 0;
    std::uint8_t length = 1;
    std::uint16_t cid = 0;

    friend bool operator==(const CharacterCode&, const CharacterCode&) = default;
};

// A codespace range: codes of `length` bytes whose every byte lies between the bytes of low and
// high at its place.
struct CmapCodespace {
    std::uint8_t length = 1;
    std::array<std::uint8_t, 4> low{};
    std::array<std::uint8_t, 4> high{};
};

// Codes low..high of one length select CIDs from `cid` on (a notdef range: all `cid`).
struct CmapCidRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t cid = 0;
};

class CidCmap {
public:
    // Codespaces past this many are passed over: real CMaps have a handful, and each byte of a
    // string is tried against every one.
    static constexpr std::size_t kMaxCodespaces = 256;

    bool vertical = false;  // WMode 1

    // The identity CMaps: two-byte codes, each its own CID.
    [[nodiscard]] static CidCmap identity(bool vertical);

    void add_codespace(const CmapCodespace& codespace);
    void add_cid_range(std::uint8_t length, const CmapCidRange& range);
    void add_notdef_range(std::uint8_t length, const CmapCidRange& range);
    // Everything `used` defines, as if written here: what follows overrides it.
    void use(const CidCmap& used);
    // Finds which range decides each code. Called when the entries are complete.
    void index();

    [[nodiscard]] bool has_codespaces() const { return !codespaces_.empty(); }
    // The bytes as codes: each the codespace range it falls in decides the length of; bytes that
    // fall in none take the length of the shortest codespace range whose first byte they match
    // (else of the shortest range) and select CID 0, as does a short last code.
    [[nodiscard]] std::vector<CharacterCode> split(std::string_view bytes) const;
    // A code's CID: its cidrange or cidchar entry, else its notdef range, else 0.
    [[nodiscard]] std::uint16_t cid_of(std::uint8_t length, std::uint32_t code) const;

private:
    struct RangesOfLength {
        std::vector<CmapCidRange> ranges;  // in the order met
        std::vector<CodeSegment> segments;
    };
    struct CodeExtent {
        std::size_t length;
        bool in_codespace;  // else a partial match, selecting CID 0
    };
    [[nodiscard]] CodeExtent code_extent_at(std::span<const std::uint8_t> bytes) const;

    std::vector<CmapCodespace> codespaces_;
    std::array<RangesOfLength, 4> cids_;     // by code length - 1
    std::array<RangesOfLength, 4> notdefs_;  // by code length - 1
};

// Never fails: what does not parse is skipped. `base` holds what the CMap uses by its UseCMap
// entry; a "usecmap" of Identity-H or Identity-V inside adds that CMap, another name nothing.
[[nodiscard]] CidCmap parse_cid_cmap(std::span<const std::uint8_t> bytes, CidCmap base = {});

}  // namespace qm::pdfread
