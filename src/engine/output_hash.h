#pragma once
// Fingerprints of produced outputs: the SHA-256 of bytes or of a file as 64 lowercase
// hexadecimal digits, and the hash file written beside an output (the digest text only, no
// newline).

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "engine/option_error.h"

namespace qm::engine {

inline constexpr std::size_t kHashReadBufferBytes = 8192;

[[nodiscard]] std::string sha256_hex(std::span<const std::uint8_t> bytes);

// Streams the file through a fixed buffer. Errors: "failed to open output file for hashing: ..."
// and "failed to read output file for hashing: ...", with the system's description.
[[nodiscard]] Result<std::string, OptionError> hash_output_file(const std::string& path);

// Writes the digest text into a new file that replaces the path once complete (0666 before the
// umask, or the mode of the file it replaces). Error: "failed to write deterministic hash file: ...".
[[nodiscard]] Result<Unit, OptionError> write_deterministic_hash_file(const std::string& path,
                                                                      std::string_view digest_text);

}  // namespace qm::engine
