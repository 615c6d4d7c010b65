#pragma once
// The bytes of a registered face and what is read from them, loaded on first use: registering a
// folder of fonts reads only the tables that face matching and line metrics need, and a render
// loads the few faces it draws with. Each part loads once, from whichever thread asks first.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_error.h"
#include "base/regular_file.h"
#include "base/result.h"
#include "fonts/cmap.h"
#include "fonts/face_tables.h"
#include "fonts/metrics.h"
#include "fonts/sfnt.h"
#include "fonts/subset_cache.h"

namespace qm::fonts {

class FaceData {
public:
    // Bytes the caller already holds.
    explicit FaceData(std::vector<std::uint8_t> bytes);
    // The font file at `path`, `size` bytes long when registered, whose header and table
    // directory gave `fingerprint` (face_fingerprint) and list `cmap` (tag 0 when it has none);
    // read when first needed.
    FaceData(std::string path, std::uint64_t size, const FaceDigest& fingerprint, const SfntDirectoryEntry& cmap);
    FaceData(const FaceData&) = delete;
    FaceData& operator=(const FaceData&) = delete;

    // The face's bytes; empty when the file no longer holds what was registered (changed, cut
    // short or gone), so that no other font's glyphs are drawn under this face's name.
    [[nodiscard]] Bytes bytes() const;
    // The shaping tables of the bytes, parsed with them; null when there are none.
    [[nodiscard]] const FaceTables* tables() const;
    // The cmap subtables chosen for the bytes; empty with them.
    [[nodiscard]] const FaceCmap& cmap() const;
    [[nodiscard]] const FaceWidthTable& width_table() const;
    // Whether the face's cmap maps the character. Until the bytes are needed for more, only the
    // file's cmap table is read: a search for a face that covers a character reads no more.
    [[nodiscard]] bool covers(std::uint32_t code_point) const;
    // Whether it maps every character of a UTF-8 text (false for an empty one); the loads are
    // checked once for the text, not per character.
    [[nodiscard]] bool covers_text(std::string_view text) const;

private:
    void load_bytes() const;
    void load_coverage() const;
    // Whether the loaded bytes map a character below kLowCoverageLimit, read from their cmap once.
    [[nodiscard]] bool low_coverage(std::uint32_t code_point) const;
    [[nodiscard]] bool low_coverage_bit(std::uint32_t code_point) const {
        return ((low_coverage_[code_point / 64] >> (code_point % 64)) & 1) != 0;
    }

    std::string path_;  // empty when the bytes were given
    std::uint64_t size_ = 0;
    FaceDigest fingerprint_{};
    SfntDirectoryEntry cmap_entry_{};
    mutable std::once_flag bytes_once_;
    mutable std::vector<std::uint8_t> bytes_;
    mutable std::optional<FaceTables> tables_;  // views of bytes_
    mutable std::atomic<bool> bytes_loaded_{false};
    mutable std::once_flag coverage_once_;
    mutable std::vector<std::uint8_t> coverage_bytes_;  // the file's cmap table alone
    mutable FaceCmap coverage_cmap_;                    // locations in coverage_bytes_
    // Text asks for the same few scripts over and over: their answers are kept as bits.
    static constexpr std::uint32_t kLowCoverageLimit = 0x800;
    mutable std::once_flag low_coverage_once_;
    mutable std::atomic<bool> low_coverage_ready_{false};
    mutable std::array<std::uint64_t, kLowCoverageLimit / 64> low_coverage_{};
    mutable std::once_flag width_table_once_;
    mutable FaceWidthTable width_table_;
};

// A digest of the font data's length, sfnt header and table directory without table offsets
// (placement does not change the identity); of all bytes when they hold no directory.
[[nodiscard]] FaceDigest face_fingerprint(Bytes bytes);

// What registration reads of a face file: the sfnt header, the table directory and the tables
// named in kFaceHeaderTables, of 'post' its fixed header. The directory lists every table; the
// tables not read have no bytes.
struct FaceFileHeader {
    std::vector<std::uint8_t> bytes;  // header and directory, then the tables read
    SfntTableDirectory dir;           // views of `bytes`
    FaceDigest fingerprint{};
    SfntDirectoryEntry cmap{};        // where the file holds its cmap table; tag 0 when nowhere
};

// Nothing when the file holds no valid single face (a collection included); an error when it
// cannot be read.
[[nodiscard]] Result<std::optional<FaceFileHeader>, IoError> read_face_file_header(const RegularFileReader& file);

}  // namespace qm::fonts
