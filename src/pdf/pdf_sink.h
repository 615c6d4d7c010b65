#pragma once
// The byte sinks a PDF is written into: a caller's growable buffer, or a file written through
// a 1 MiB buffer. The writer is one class over this interface, so both produce the same bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

class PdfSink {
public:
    virtual ~PdfSink() = default;
    // Accepts all the bytes or fails; an empty span changes nothing.
    [[nodiscard]] virtual Result<Unit, WriterIoError> write_all(std::span<const std::uint8_t> bytes) = 0;
};

// Appends to the caller's vector; never fails.
using PdfBytes = std::vector<std::uint8_t>;

class PdfBufferSink final : public PdfSink {
public:
    explicit PdfBufferSink(PdfBytes& out) : out_(out) {}
    [[nodiscard]] Result<Unit, WriterIoError> write_all(std::span<const std::uint8_t> bytes) override;

private:
    std::vector<std::uint8_t>& out_;
};

inline constexpr std::size_t kPdfFileSinkCapacity = 1048576;

// A buffered writer over a file descriptor the sink owns. Pieces at least as large as the
// buffer go straight to the file; interrupted writes are retried. The owner calls flush()
// after a finished document; the destructor flushes what it can and closes the file.
class PdfFileSink final : public PdfSink {
public:
    explicit PdfFileSink(int fd);
    // Creates or truncates the file (mode 0666 before the umask).
    [[nodiscard]] static Result<PdfFileSink, WriterIoError> create(const std::string& path);
    PdfFileSink(PdfFileSink&& other) noexcept;
    PdfFileSink& operator=(PdfFileSink&&) = delete;
    PdfFileSink(const PdfFileSink&) = delete;
    PdfFileSink& operator=(const PdfFileSink&) = delete;
    ~PdfFileSink() override;

    [[nodiscard]] Result<Unit, WriterIoError> write_all(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] Result<Unit, WriterIoError> flush();
    [[nodiscard]] std::size_t buffered() const noexcept { return buffered_; }

private:
    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t buffered_ = 0;
    bool direct_write_in_progress_ = false;
};

}  // namespace qm::pdf
