#include "trace/buffered_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace qm::trace {

namespace {

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

class NotRegularFileCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "log file"; }
    std::string message(int) const override { return "not a regular file"; }
};


}  // namespace

std::error_code not_a_regular_file() {
    static const NotRegularFileCategory category;
    return std::error_code(1, category);
}

Result<BufferedFileWriter, std::error_code> BufferedFileWriter::open(const std::string& path, FinalLink link) {
    return open_at(AT_FDCWD, path, link);
}

Result<BufferedFileWriter, std::error_code> BufferedFileWriter::open_at(int directory, const std::string& name,
                                                                        FinalLink link) {
    // The system call would stop at an embedded NUL and open a different file.
    if (name.find('\0') != std::string::npos) return make_err(std::error_code(EINVAL, std::system_category()));
    // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    if (link == FinalLink::Refuse) flags |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::openat(directory, name.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    // ENXIO: a FIFO with no reader, or a device file with no device behind it.
    if (fd < 0) return make_err(errno == ENXIO ? not_a_regular_file() : last_error());
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const std::error_code error = last_error();
        ::close(fd);
        return make_err(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return make_err(not_a_regular_file());
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const std::error_code error = last_error();
        ::close(fd);
        return make_err(error);
    }
    return BufferedFileWriter(fd, FileIdentity{info.st_dev, info.st_ino});
}

bool BufferedFileWriter::truncate() {
    buffer_.clear();
    return fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

BufferedFileWriter::BufferedFileWriter(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {
    buffer_.reserve(kFileWriterBufferBytes);
}

BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_), buffer_(std::move(other.buffer_)) {}

BufferedFileWriter& BufferedFileWriter::operator=(BufferedFileWriter&& other) noexcept {
    if (this != &other) {
        close_file();
        fd_ = std::exchange(other.fd_, -1);
        identity_ = other.identity_;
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
