#pragma once
// What every render handler does around the render: input size checks, engine errors as
// ValueError, the output and hash paths checked before the render, and the hash file after it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "boundary/boundary_error.h"
#include "engine/engine_error.h"
#include "pipeline/render_operations.h"

namespace qm::boundary {

// Larger documents are refused before anything is parsed.
[[nodiscard]] BResult<Unit> check_html_size(std::string_view html);

// A hash path that cannot be written is refused before the render, so that it costs nothing.
[[nodiscard]] BResult<Unit> check_hash_path(const std::optional<std::string>& hash_path);

// A hash file written over the output would destroy the PDF it describes: refused also when the
// two names reach one file through links or dot segments.
[[nodiscard]] BResult<Unit> check_output_and_hash_paths(const std::string& output_path,
                                                        const std::optional<std::string>& hash_path);

// The SHA-256 of the bytes into the hash file, when a hash path is given.
[[nodiscard]] BResult<Unit> write_bytes_hash(const std::optional<std::string>& hash_path, const pipeline::PdfBytes& pdf);
// The SHA-256 of the written output file into the hash file, when a hash path is given.
[[nodiscard]] BResult<Unit> write_file_hash(const std::optional<std::string>& hash_path, const std::string& output_path);

}  // namespace qm::boundary
