#pragma once
// Reading or writing a whole file that must be a regular file: a FIFO, a device or a directory
// could block or never end, so each is refused before it is read or written.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_error.h"
#include "base/result.h"

namespace qm {

// The failure of a path that names a FIFO, a device or a socket where a file is expected.
inline constexpr std::string_view kNotRegularFileText = "not a regular file";

// The whole file when the path names a regular file; otherwise the operating system's error, or
// "not a regular file". Opening never waits for a FIFO's writer. A file of more than max_bytes,
// by its size before reading or by what the read finds, fails with "file larger than {max_bytes}
// bytes" and is not read into memory.
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_regular_file(
    const std::string& path, std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

// A descriptor open for writing on the regular file at `path`, created with `mode` (before the
// process's file-creation mask) when missing and truncated otherwise. A directory fails with the
// operating system's error; a FIFO, a device or a socket fails with "not a regular file" and is
// never waited on. The caller closes the descriptor.
[[nodiscard]] Result<int, IoError> open_regular_file_for_writing(const std::string& path, unsigned mode = 0666);

}  // namespace qm
