#include "pdf/pdf_sink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm::pdf {

namespace {

WriterIoError os_error(int code) { return {WriterIoErrorKind::Other, std::strerror(code)}; }

}  // namespace

Result<Unit, WriterIoError> PdfBufferSink::write_all(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return Unit{};
}

PdfFileSink::PdfFileSink(int fd) : fd_(fd), buffer_(kPdfFileSinkCapacity) {}

PdfFileSink::PdfFileSink(PdfFileSink&& other) noexcept
    : fd_(other.fd_), buffer_(std::move(other.buffer_)), buffered_(other.buffered_) {
    other.fd_ = -1;
    other.buffered_ = 0;
}

Result<PdfFileSink, WriterIoError> PdfFileSink::create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return make_err(os_error(errno));
    return PdfFileSink(fd);
}

PdfFileSink::~PdfFileSink() {
    if (fd_ < 0) return;
    if (!direct_write_in_progress_) (void)flush();
    ::close(fd_);
}

Result<Unit, WriterIoError> PdfFileSink::flush() {
    std::size_t written = 0;
    while (written < buffered_) {
        const ssize_t n = ::write(fd_, buffer_.data() + written, buffered_ - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = errno;
            // The unwritten rest stays at the front of the buffer.
            std::memmove(buffer_.data(), buffer_.data() + written, buffered_ - written);
            buffered_ -= written;
            if (n == 0) return make_err(WriterIoError{WriterIoErrorKind::WriteZero, "failed to write the buffered data"});
            return make_err(os_error(code));
        }
        written += static_cast<std::size_t>(n);
    }
    buffered_ = 0;
    return Unit{};
}

Result<Unit, WriterIoError> PdfFileSink::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t free_space = buffer_.size() - buffered_;
        if (bytes.size() < free_space) {
            std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
            buffered_ += bytes.size();
            return Unit{};
        }
        if (bytes.size() > free_space) TRY(flush());
        if (bytes.size() < buffer_.size()) {
            std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
            buffered_ += bytes.size();
            return Unit{};
        }
        direct_write_in_progress_ = true;
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        direct_write_in_progress_ = false;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return make_err(os_error(errno));
        if (n == 0) return make_err(WriterIoError{WriterIoErrorKind::WriteZero, "failed to write whole buffer"});
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return Unit{};
}

}  // namespace qm::pdf
