#include "fonts/face_data.h"

#include <algorithm>
#include <array>

#include "base/sha256.h"
#include "fonts/font_text.h"

namespace qm::fonts {
namespace {

constexpr std::string_view kFingerprintDomain = "quillmark.sfnt-cache.v1";
// What face matching, names and line metrics read; 'maxp' completes the required tables.
constexpr std::array<Tag, 6> kFaceHeaderTables{make_tag("head"), make_tag("hhea"), make_tag("maxp"),
                                               make_tag("OS/2"), make_tag("post"), make_tag("name")};
// Of 'post' only the fixed header is read: the glyph names after it are most of a large
// face's table (tens of kilobytes), and registration reads none of them.
constexpr std::size_t kPostHeaderSize = 32;

// How many bytes of a header table registration reads.
std::size_t header_table_read_length(const SfntDirectoryEntry& entry) {
    return entry.tag == make_tag("post") ? std::min<std::size_t>(entry.length, kPostHeaderSize) : entry.length;
}

// `head` holds at least the header and directory of a font of `length` bytes.
FaceDigest directory_fingerprint(Bytes head, std::uint64_t length) {
    const std::size_t num_tables = TableReader(head).u16(4).value_or(0);
    std::vector<std::uint8_t> message;
    message.reserve(kFingerprintDomain.size() + 1 + 8 + kSfntHeaderSize + 12 * num_tables);
    message.insert(message.end(), kFingerprintDomain.begin(), kFingerprintDomain.end());
    message.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<std::uint8_t>(length >> shift));
    message.insert(message.end(), head.begin(), head.begin() + kSfntHeaderSize);
    for (std::size_t i = 0; i < num_tables; ++i) {
        const auto entry = head.subspan(kSfntHeaderSize + kSfntDirectoryEntrySize * i, kSfntDirectoryEntrySize);
        message.insert(message.end(), entry.begin(), entry.begin() + 8);
        message.insert(message.end(), entry.begin() + 12, entry.end());
    }
    return sha256_digest(message);
}

// The file's bytes while it holds what was registered, else nothing.
std::vector<std::uint8_t> reread_face_file(const std::string& path, std::uint64_t size, const FaceDigest& fingerprint) {
    auto file = RegularFileReader::open(path);
    if (file.is_err() || file.value().size() != size) return {};
    auto read = file.value().read_range(0, size);
    if (read.is_err() || face_fingerprint(read.value()) != fingerprint) return {};
    return std::move(read).value();
}

// One table of the file while its header and directory are still what was registered (the
// check reread_face_file makes), else nothing.
std::vector<std::uint8_t> reread_face_table(const std::string& path, std::uint64_t size, const FaceDigest& fingerprint,
                                            const SfntDirectoryEntry& table) {
    auto file = RegularFileReader::open(path);
    if (file.is_err() || file.value().size() != size || size < kSfntHeaderSize) return {};
    auto header = file.value().read_range(0, kSfntHeaderSize);
    if (header.is_err()) return {};
    const std::size_t directory_size = kSfntHeaderSize + kSfntDirectoryEntrySize * *TableReader(header.value()).u16(4);
    if (size < directory_size) return {};
    auto directory = file.value().read_range(0, directory_size);
    if (directory.is_err() || directory_fingerprint(directory.value(), size) != fingerprint) return {};
    auto read = file.value().read_range(table.offset, table.length);
    return read.is_ok() ? std::move(read).value() : std::vector<std::uint8_t>();
}

}  // namespace

FaceDigest face_fingerprint(Bytes bytes) {
    const TableReader r(bytes);
    const std::size_t num_tables = bytes.size() >= kSfntHeaderSize ? *r.u16(4) : 0;
    if (bytes.size() < kSfntHeaderSize || bytes.size() < kSfntHeaderSize + kSfntDirectoryEntrySize * num_tables)
        return sha256_digest(bytes);
    return directory_fingerprint(bytes, bytes.size());
}

FaceData::FaceData(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

FaceData::FaceData(std::string path, std::uint64_t size, const FaceDigest& fingerprint, const SfntDirectoryEntry& cmap)
    : path_(std::move(path)), size_(size), fingerprint_(fingerprint), cmap_entry_(cmap) {}

void FaceData::load_bytes() const {
    std::call_once(bytes_once_, [this] {
        if (!path_.empty()) bytes_ = reread_face_file(path_, size_, fingerprint_);
        tables_ = read_face_tables(bytes_);
        bytes_loaded_.store(true, std::memory_order_release);
    });
}

void FaceData::load_coverage() const {
    std::call_once(coverage_once_, [this] {
        if (cmap_entry_.tag == Tag{}) return;
        coverage_bytes_ = reread_face_table(path_, size_, fingerprint_, cmap_entry_);
        if (coverage_bytes_.size() != cmap_entry_.length) {
            coverage_bytes_.clear();
            return;
        }
        // A directory of the one table, so that subtable locations are offsets into it.
        SfntTableDirectory cmap_only;
        cmap_only.font_data = coverage_bytes_;
        cmap_only.tables.push_back({cmap_entry_.tag, cmap_only.font_data});
        coverage_cmap_ = read_face_cmap(cmap_only);
    });
}

bool FaceData::covers(std::uint32_t code_point) const {
    // Asked for every character of every run: once the bytes are in, no once-flag is taken.
    if (!bytes_loaded_.load(std::memory_order_acquire)) {
        if (!path_.empty()) {
            load_coverage();
            return face_cmap_glyph(coverage_cmap_, coverage_bytes_, code_point).has_value();
        }
        load_bytes();
    }
    if (code_point < kLowCoverageLimit) return low_coverage(code_point);
    return tables_ && face_cmap_glyph(tables_->cmap, bytes_, code_point).has_value();
}

bool FaceData::low_coverage(std::uint32_t code_point) const {
    if (!low_coverage_ready_.load(std::memory_order_acquire)) {
        std::call_once(low_coverage_once_, [this] {
            if (tables_) {
                const std::vector<std::uint16_t> glyphs = face_cmap_glyphs(tables_->cmap, bytes_, 0, kLowCoverageLimit);
                for (std::uint32_t c = 0; c < kLowCoverageLimit; ++c)
                    if (glyphs[c] != 0) low_coverage_[c / 64] |= std::uint64_t{1} << (c % 64);
            }
            low_coverage_ready_.store(true, std::memory_order_release);
        });
    }
    return low_coverage_bit(code_point);
}

bool FaceData::covers_text(std::string_view text) const {
    if (text.empty()) return false;
    const bool loaded = bytes_loaded_.load(std::memory_order_acquire);
    // Reads the cmap into the bits on the first question.
    if (loaded) static_cast<void>(low_coverage(0));
    return every_char(text, [&](char32_t c, std::size_t, std::size_t) {
        return loaded && c < kLowCoverageLimit ? low_coverage_bit(c) : covers(c);
    });
}

Bytes FaceData::bytes() const {
    load_bytes();
    return bytes_;
}

const FaceTables* FaceData::tables() const {
    load_bytes();
    return tables_ ? &*tables_ : nullptr;
}

const FaceCmap& FaceData::cmap() const {
    static const FaceCmap kNoCmap;
    const FaceTables* tables = this->tables();
    return tables != nullptr ? tables->cmap : kNoCmap;
}

const FaceWidthTable& FaceData::width_table() const {
    std::call_once(width_table_once_, [this] {
        if (const FaceTables* tables = this->tables()) width_table_ = compute_face_width_table(tables->dir);
    });
    return width_table_;
}

Result<std::optional<FaceFileHeader>, IoError> read_face_file_header(const RegularFileReader& file) {
    if (file.size() < kSfntHeaderSize) return std::optional<FaceFileHeader>();
    FaceFileHeader out;
    out.bytes = TRY(file.read_range(0, kSfntHeaderSize));
    const std::size_t num_tables = *TableReader(out.bytes).u16(4);
    const std::size_t directory_size = kSfntHeaderSize + kSfntDirectoryEntrySize * num_tables;
    if (file.size() < directory_size) return std::optional<FaceFileHeader>();
    out.bytes = TRY(file.read_range(0, directory_size));
    auto entries = read_sfnt_directory(out.bytes, 0, file.size());
    if (entries.is_err()) return std::optional<FaceFileHeader>();
    // Tables are appended before any view is taken: the buffer may move while it grows.
    struct ReadTable {
        Tag tag;
        std::uint64_t offset;  // in the file
        std::size_t at;        // in `bytes`
        std::size_t length;
    };
    std::vector<ReadTable> read_at;
    std::size_t total = out.bytes.size();
    for (const SfntDirectoryEntry& entry : entries.value()) {
        if (std::find(kFaceHeaderTables.begin(), kFaceHeaderTables.end(), entry.tag) == kFaceHeaderTables.end())
            continue;
        read_at.push_back({entry.tag, entry.offset, total, header_table_read_length(entry)});
        total += read_at.back().length;
    }
    out.bytes.reserve(total);
    for (const ReadTable& read : read_at) {
        const std::vector<std::uint8_t> table = TRY(file.read_range(read.offset, read.length));
        out.bytes.insert(out.bytes.end(), table.begin(), table.end());
    }
    const Bytes bytes = out.bytes;
    out.dir.font_data = bytes.first(directory_size);
    for (const SfntDirectoryEntry& entry : entries.value()) {
        const auto read = std::find_if(read_at.begin(), read_at.end(), [&](const ReadTable& r) { return r.tag == entry.tag; });
        out.dir.tables.push_back({entry.tag, read == read_at.end() ? Bytes() : bytes.subspan(read->at, read->length)});
    }
    if (validate_required_tables(out.dir).is_err()) return std::optional<FaceFileHeader>();
    for (const SfntDirectoryEntry& entry : entries.value())
        if (entry.tag == make_tag("cmap")) out.cmap = entry;
    out.fingerprint = directory_fingerprint(out.dir.font_data, file.size());
    return std::optional<FaceFileHeader>(std::move(out));
}

}  // namespace qm::fonts
