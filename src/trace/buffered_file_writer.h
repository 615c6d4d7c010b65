#pragma once
// A file opened for writing with a fixed 8 KiB buffer: bytes are written out when the buffer
// cannot take the next write and when the writer is flushed or destroyed, never per call.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.h"

namespace qm::trace {

inline constexpr std::size_t kFileWriterBufferBytes = 8192;

// Whether the last component of a path may be a symbolic link. Names the caller never chose
// (default log names, files derived from them) are opened without following one, so a link
// planted there cannot redirect the write.
enum class FinalLink : std::uint8_t { Follow, Refuse };

// Where an opened file lives, to tell whether two paths name one file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The error of a path that names a FIFO, device, socket or directory.
[[nodiscard]] std::error_code not_a_regular_file();

class BufferedFileWriter {
public:
    // Opens the file for writing, creating it with permission bits 0600, without truncating it
    // (see truncate()). Only a regular file is accepted: a FIFO or device is refused without
    // waiting for a reader. The error is the operating system's text; a path holding a NUL byte
    // is refused as an invalid argument.
    [[nodiscard]] static Result<BufferedFileWriter, std::error_code> open(const std::string& path, FinalLink link);
    // `open` relative to a directory descriptor, for a file beside one opened earlier.
    [[nodiscard]] static Result<BufferedFileWriter, std::error_code> open_at(int directory, const std::string& name,
                                                                             FinalLink link);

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
    // Empties the file and writes from its start.
    [[nodiscard]] bool truncate();
    [[nodiscard]] FileIdentity identity() const noexcept { return identity_; }

private:
    BufferedFileWriter(int fd, FileIdentity identity);
    bool write_all(const char* data, std::size_t size);
    void close_file() noexcept;

    int fd_ = -1;
    FileIdentity identity_;
    std::vector<char> buffer_;
};

}  // namespace qm::trace
