#pragma once
// The 'CFF ' (Compact Font Format 1) and 'CFF2' tables of an OpenType face: INDEXes, DICTs,
// charsets, FDSelect, local and global subroutines and the CFF2 variation store. The readers
// keep views into the table bytes; charstrings are run by charstring.h.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

struct CffIndex {
    std::vector<Bytes> objects;
    std::size_t end = 0;  // first byte after the INDEX
};

// Integer operands (the one-, two-, three- and five-byte forms) are kept exact: offsets and
// sizes in large tables pass 2^24, where a float would round them. Reals and 16.16 fixed
// values carry their single-precision value.
struct CffDictEntry {
    std::uint16_t op = 0;  // two-byte operators 12 x as 0x0C00 + x
    std::vector<double> operands;
};
using CffDict = std::vector<CffDictEntry>;

struct CffTable {
    CffIndex charstrings;
    CffIndex global_subrs;
    std::vector<std::optional<CffIndex>> local_subrs;  // one per font DICT
    std::vector<std::uint16_t> charset;                // SID per glyph
    std::optional<std::vector<std::uint32_t>> fdselect;
};

struct Cff2VariationStore {
    std::vector<float> region_scalars;                     // default-instance scalar per region
    std::vector<std::vector<std::uint16_t>> data_regions;  // region indices per ItemVariationData
};

struct Cff2Table {
    CffIndex charstrings;
    CffIndex global_subrs;
    std::vector<std::optional<CffIndex>> local_subrs;
    Cff2VariationStore variation_store;
    std::optional<std::vector<std::uint32_t>> fdselect;
};

// Private DICT range of a font DICT.
struct CffPrivateRange {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Local subroutines of one DICT: `ok` false rejects the whole table; otherwise `subrs` may be absent.
struct CffLocalSubrs {
    bool ok = false;
    std::optional<CffIndex> subrs;
};

constexpr std::uint16_t kCffOpCharStrings = 17;
constexpr std::uint16_t kCffOpCharset = 15;
constexpr std::uint16_t kCffOpPrivate = 18;
constexpr std::uint16_t kCffOpSubrs = 19;
constexpr std::uint16_t kCffOpVariationStore = 24;
constexpr std::uint16_t kCffOpCharstringType = 0x0C06;
constexpr std::uint16_t kCffOpRos = 0x0C1E;
constexpr std::uint16_t kCffOpFdArray = 0x0C24;
constexpr std::uint16_t kCffOpFdSelect = 0x0C25;
constexpr std::uint32_t kCffMaxGlyphs = 65535;
// Font DICTs and ItemVariationData may share their data through equal offsets; these bound the
// copies a table can ask for.
constexpr std::size_t kMaxLocalSubrObjects = 1u << 20;
constexpr std::size_t kMaxVariationRegionRefs = 1u << 20;

[[nodiscard]] std::optional<CffIndex> read_cff_index(Bytes table, std::size_t offset, std::size_t count_size);
[[nodiscard]] std::optional<CffDict> read_cff_dict(Bytes dict);
[[nodiscard]] std::optional<std::uint32_t> cff_dict_int(const CffDict& dict, std::uint16_t op);
[[nodiscard]] std::optional<CffPrivateRange> cff_private_dict_range(const CffDict& dict);
[[nodiscard]] std::optional<std::vector<std::uint16_t>> read_cff_charset(Bytes table, std::uint32_t offset,
                                                                        std::uint32_t glyph_count);
[[nodiscard]] std::optional<std::vector<std::uint32_t>> read_cff_fdselect(Bytes table, std::uint32_t offset,
                                                                         std::uint32_t glyph_count,
                                                                         std::uint32_t dict_count);
[[nodiscard]] CffLocalSubrs read_cff_local_subrs(Bytes table, std::optional<CffPrivateRange> range);
[[nodiscard]] CffLocalSubrs read_cff2_local_subrs(Bytes table, std::optional<CffPrivateRange> range);
[[nodiscard]] std::optional<CffTable> read_cff_table(const SfntTableDirectory& dir);
[[nodiscard]] std::optional<Cff2VariationStore> read_cff2_variation_store(Bytes table, std::size_t offset);
[[nodiscard]] std::optional<Cff2Table> read_cff2_table(const SfntTableDirectory& dir);
[[nodiscard]] std::optional<std::vector<float>> cff2_region_scalars(const Cff2VariationStore& store,
                                                                   std::uint32_t vsindex);

// SID of a code in the CFF Standard and Expert Encodings (0 for codes they leave undefined).
[[nodiscard]] std::uint16_t cff_standard_encoding_sid(std::uint8_t code);
[[nodiscard]] std::uint16_t cff_expert_encoding_sid(std::uint8_t code);

// The glyph name of a standard string SID (below kCffStandardStrings); empty for any other SID.
constexpr std::uint16_t kCffStandardStrings = 391;
[[nodiscard]] std::string_view cff_standard_string(std::uint16_t sid);

}  // namespace qm::fonts
