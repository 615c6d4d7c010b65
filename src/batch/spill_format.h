#pragma once
// The spill format: one rendered document as bytes, written by the pipeline when it parks a
// document on disk and read back when the document's turn to be written comes. Little-endian
// fixed-width fields; no header or version, since one run of the program both writes and reads
// it. The reader treats the bytes as untrusted: every count is checked against the bytes left
// before anything is reserved, form nesting and filter lists are bounded, and every failure is
// an error value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/io_error.h"
#include "base/result.h"
#include "canvas/display_list.h"

namespace qm::batch {

// Bounds of what the reader accepts; the writer refuses documents beyond them.
struct SpillLimits {
    std::uint32_t form_nesting = 256;
    std::uint32_t drop_shadows = 64;
    std::uint32_t filter_operations = 4096;
    std::uint32_t svg_filter_nodes = 4096;
    std::uint32_t merge_inputs = 4096;
    std::uint32_t transfer_values = 4096;
};
inline constexpr SpillLimits kSpillLimits{};

// Whether every form nesting and filter list of the document is within the limits.
[[nodiscard]] bool within_spill_limits(const canvas::Document& document, const SpillLimits& limits = kSpillLimits);

// Encodes into a buffer that is handed to `flush` whenever it holds at least `flush_bytes`, and
// once more at the end (without a flush function everything stays in the buffer).
class SpillEncoder {
public:
    using Flush = std::function<Result<Unit, IoError>(std::span<const std::uint8_t>)>;
    explicit SpillEncoder(Flush flush = nullptr, std::size_t flush_bytes = std::size_t{64} << 10);

    void document(const canvas::Document& document);
    void command(const canvas::CanvasCommand& command);
    void filter_spec(const canvas::PaintFilterSpec& spec);
    // Hands the rest to the flush function; the first flush error, if any.
    [[nodiscard]] Result<Unit, IoError> finish();
    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return buffer_; }

    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void f32(float value);
    void flag(bool value);
    void milli(canvas::Pt value);
    void text(std::string_view value);
    void count(std::size_t value);

private:
    void maybe_flush();
    Flush flush_;
    std::size_t flush_bytes_;
    std::vector<std::uint8_t> buffer_;
    std::optional<IoError> error_;
};

// A source of spill bytes that knows how many are left.
class SpillSource {
public:
    virtual ~SpillSource() = default;
    // Fills the whole span, else "failed to fill whole buffer" (or the platform's read error).
    [[nodiscard]] virtual Result<Unit, IoError> read(std::span<std::uint8_t> out) = 0;
    [[nodiscard]] virtual std::uint64_t remaining() const noexcept = 0;
};

class MemorySpillSource final : public SpillSource {
public:
    explicit MemorySpillSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    [[nodiscard]] Result<Unit, IoError> read(std::span<std::uint8_t> out) override;
    [[nodiscard]] std::uint64_t remaining() const noexcept override { return bytes_.size() - position_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// The document encoded at the start of the source; bytes after it are ignored.
[[nodiscard]] Result<canvas::Document, IoError> decode_spill_document(SpillSource& source,
                                                                    const SpillLimits& limits = kSpillLimits);
// One command record.
[[nodiscard]] Result<canvas::CanvasCommand, IoError> decode_spill_command(SpillSource& source,
                                                                        const SpillLimits& limits = kSpillLimits);
// One filter record.
[[nodiscard]] Result<canvas::PaintFilterSpec, IoError> decode_spill_filter_spec(
    SpillSource& source, const SpillLimits& limits = kSpillLimits);

}  // namespace qm::batch
