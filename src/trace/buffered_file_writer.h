#pragma once
// A file opened for writing with a fixed 8 KiB buffer: bytes are written out when the buffer
// cannot take the next write and when the writer is flushed or destroyed, never per call.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.h"

namespace qm::trace {

inline constexpr std::size_t kFileWriterBufferBytes = 8192;

class BufferedFileWriter {
public:
    // Creates or truncates the file (permission bits 0666 less the process's umask). The error
    // is the operating system's text; a path holding a NUL byte is refused as an invalid
    // argument.
    [[nodiscard]] static Result<BufferedFileWriter, std::error_code> create(const std::string& path);

    BufferedFileWriter(BufferedFileWriter&& other) noexcept;
    BufferedFileWriter& operator=(BufferedFileWriter&& other) noexcept;
    BufferedFileWriter(const BufferedFileWriter&) = delete;
    BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;
    // Writes out what is buffered (an error is ignored) and closes the file.
    ~BufferedFileWriter();

    // False when writing out failed; the bytes of this call may then be lost, the writer
    // stays usable.
    bool write(std::string_view bytes);
    bool flush();

private:
    explicit BufferedFileWriter(int fd);
    bool write_all(const char* data, std::size_t size);
    void close_file() noexcept;

    int fd_ = -1;
    std::vector<char> buffer_;
};

}  // namespace qm::trace
