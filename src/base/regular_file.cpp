#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace qm {
namespace {

constexpr std::size_t kReadChunkBytes = 65536;

IoError file_too_large(std::uint64_t max_bytes) {
    return IoError::other("file larger than " + std::to_string(max_bytes) + " bytes");
}

std::optional<IoError> refuse_unless_regular(const struct stat& info, std::uint64_t max_bytes) {
    if (S_ISDIR(info.st_mode)) return IoError::from_os_code(EISDIR);
    if (!S_ISREG(info.st_mode)) return IoError::other(std::string(kNotRegularFileText));
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return file_too_large(max_bytes);
    return std::nullopt;
}

int open_retrying(const std::string& path, int flags, unsigned mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Looks before opening, so that no device is opened at all, then checks the opened file again
// in case the path was replaced in between. `info` receives what the opened file is.
Result<int, IoError> open_regular_file_for_reading(const std::string& path, std::uint64_t max_bytes,
                                                   struct stat& info) {
    if (::stat(path.c_str(), &info) != 0) return make_err(IoError::last_os_error());
    if (auto refusal = refuse_unless_regular(info, max_bytes)) return make_err(std::move(*refusal));
    const int raw = open_retrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (raw < 0) return make_err(IoError::last_os_error());
    FileDescriptor fd(raw);
    if (::fstat(fd.get(), &info) != 0) return make_err(IoError::last_os_error());
    if (auto refusal = refuse_unless_regular(info, max_bytes)) return make_err(std::move(*refusal));
    return fd.release();
}

}  // namespace

void FileDescriptor::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

Result<int, IoError> open_for_writing(const std::string& path, unsigned mode) {
    // An existing special file is refused before it is opened, and the opened file is checked
    // again in case the path was replaced in between; O_NONBLOCK keeps a FIFO from waiting for
    // a reader, and O_TRUNC only acts on a regular file.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (auto refusal = refuse_unless_regular(info, std::numeric_limits<std::uint64_t>::max()))
            return make_err(std::move(*refusal));
    }
    const int raw = open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (raw < 0) return make_err(IoError::last_os_error());
    FileDescriptor fd(raw);
    if (::fstat(fd.get(), &info) != 0) return make_err(IoError::last_os_error());
    if (auto refusal = refuse_unless_regular(info, std::numeric_limits<std::uint64_t>::max()))
        return make_err(std::move(*refusal));
    return fd.release();
}

Result<std::vector<std::uint8_t>, IoError> read_whole_regular_file(const std::string& path, std::uint64_t max_bytes) {
    struct stat info {};
    FileDescriptor fd(TRY(open_regular_file_for_reading(path, max_bytes, info)));
    std::vector<std::uint8_t> bytes;
    // The size a stat reports (already held to max_bytes) is allocated at once, so a large file
    // is never held twice while a growing buffer moves; the read itself decides the length.
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::vector<std::uint8_t> chunk(kReadChunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return make_err(IoError::last_os_error());
        }
        if (got == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (static_cast<std::uint64_t>(got) > max_bytes - bytes.size()) return make_err(file_too_large(max_bytes));
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
}

}  // namespace

Result<int, IoError> open_regular_file_for_writing(const std::string& path, unsigned mode) {
    return at_path(path, open_for_writing(path, mode));
}

Result<std::vector<std::uint8_t>, IoError> read_regular_file(const std::string& path, std::uint64_t max_bytes) {
    return at_path(path, read_whole_regular_file(path, max_bytes));
}

Result<RegularFileReader, IoError> RegularFileReader::open(const std::string& path) {
    struct stat info {};
    FileDescriptor fd(TRY(at_path(path, open_regular_file_for_reading(path, std::numeric_limits<std::uint64_t>::max(), info))));
    return RegularFileReader(std::move(fd), static_cast<std::uint64_t>(info.st_size));
}

Result<std::vector<std::uint8_t>, IoError> RegularFileReader::read_range(std::uint64_t offset,
                                                                         std::size_t length) const {
    const auto past_end = [] { return IoError::other(std::string(kReadPastEndText)); };
    if (offset > size_ || length > size_ - offset) return make_err(past_end());
    std::vector<std::uint8_t> bytes(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_.get(), bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return make_err(IoError::last_os_error());
        }
        if (got == 0) return make_err(past_end());  // the file shrank after it was opened
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace qm
