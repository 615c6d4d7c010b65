#pragma once
// Reading or writing a file that must be a regular file: a FIFO, a device or a directory could
// block or never end, so each is refused before it is read or written.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io_error.h"
#include "base/result.h"

namespace qm {

// The failure of a path that names a FIFO, a device or a socket where a file is expected.
inline constexpr std::string_view kNotRegularFileText = "not a regular file";
// The failure of a range read that runs beyond the end of the file.
inline constexpr std::string_view kReadPastEndText = "read past the end of the file";

// The whole file when the path names a regular file; otherwise the operating system's error, or
// "not a regular file". Opening never waits for a FIFO's writer. A file of more than max_bytes,
// by its size before reading or by what the read finds, fails with "file larger than {max_bytes}
// bytes" and is not read into memory.
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_regular_file(
    const std::string& path, std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

// An open descriptor, closed when its owner goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(-1); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }

private:
    void reset(int fd) noexcept;
    int fd_;
};

// A regular file open for reading byte ranges on demand, so that a caller which needs a few
// parts of a large file never holds the whole of it. Opening refuses what read_regular_file
// refuses; the descriptor closes with the reader.
class RegularFileReader {
public:
    [[nodiscard]] static Result<RegularFileReader, IoError> open(const std::string& path);

    // The size when the file was opened.
    [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
    // Exactly `length` bytes from `offset`; a range beyond the end of the file, also one the
    // file lost after opening, fails with "read past the end of the file".
    [[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_range(std::uint64_t offset,
                                                                        std::size_t length) const;

private:
    RegularFileReader(FileDescriptor fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

// A descriptor open for writing on the regular file at `path`, created with `mode` (before the
// process's file-creation mask) when missing and truncated otherwise. A directory fails with the
// operating system's error; a FIFO, a device or a socket fails with "not a regular file" and is
// never waited on. The caller closes the descriptor.
[[nodiscard]] Result<int, IoError> open_regular_file_for_writing(const std::string& path, unsigned mode = 0666);

}  // namespace qm
