#pragma once
// Reading a whole file that must be a regular file: a FIFO, a device or a directory could block
// or never end, so each is refused before it is read.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "base/result.h"

namespace qm {

// The whole file when the path names a regular file; otherwise the operating system's error, or
// "not a regular file". Opening never waits for a FIFO's writer. A file of more than max_bytes,
// by its size before reading or by what the read finds, fails with "file larger than {max_bytes}
// bytes" and is not read into memory.
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_regular_file(
    const std::string& path, std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

}  // namespace qm
