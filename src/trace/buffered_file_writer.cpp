#include "trace/buffered_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace qm::trace {

Result<BufferedFileWriter, std::error_code> BufferedFileWriter::create(const std::string& path) {
    // The system call would stop at an embedded NUL and open a different file.
    if (path.find('\0') != std::string::npos) return make_err(std::error_code(EINVAL, std::system_category()));
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return make_err(std::error_code(errno, std::system_category()));
    return BufferedFileWriter(fd);
}

BufferedFileWriter::BufferedFileWriter(int fd) : fd_(fd) { buffer_.reserve(kFileWriterBufferBytes); }

BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

BufferedFileWriter& BufferedFileWriter::operator=(BufferedFileWriter&& other) noexcept {
    if (this != &other) {
        close_file();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

BufferedFileWriter::~BufferedFileWriter() { close_file(); }

void BufferedFileWriter::close_file() noexcept {
    if (fd_ < 0) return;
    (void)flush();
    ::close(fd_);
    fd_ = -1;
}

bool BufferedFileWriter::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool BufferedFileWriter::flush() {
    if (fd_ < 0 || buffer_.empty()) return fd_ >= 0;
    const bool ok = write_all(buffer_.data(), buffer_.size());
    // The buffer is emptied either way, so a failing file cannot make it grow without bound.
    buffer_.clear();
    return ok;
}

bool BufferedFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    if (buffer_.size() + bytes.size() > kFileWriterBufferBytes && !flush()) return false;
    if (bytes.size() >= kFileWriterBufferBytes) return write_all(bytes.data(), bytes.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace qm::trace
