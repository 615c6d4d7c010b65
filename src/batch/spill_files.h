#pragma once
// Spill files of one pipeline run. The run makes its own directory, mode 0700, under a parent
// (QUILLMARK_JIT_SPILL_DIR when set, else the system's temporary directory): no fixed shared name
// is ever used, so other users can neither read parked documents nor plant files or links. Files
// are created exclusively (0600, no link followed) and checked on reading against the size they
// were written with. Every file and the directory are removed when the run ends, whatever ends
// it.

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "base/io_error.h"
#include "base/result.h"
#include "batch/spill_format.h"
#include "canvas/display_list.h"

namespace qm::batch {

// Where spilling is switched on: QUILLMARK_JIT_SPILL "1" or "true" (any ASCII case) gives the
// temporary directory as parent; QUILLMARK_JIT_SPILL_DIR, when set, is the parent even without
// the switch. Nothing: no spilling.
[[nodiscard]] std::optional<std::string> spill_parent_from(std::optional<std::string_view> spill_switch,
                                                           std::optional<std::string_view> spill_dir);
[[nodiscard]] std::optional<std::string> spill_parent_from_environment();

struct SpillFile {
    std::string name;
    std::uint64_t size = 0;
};

class SpillRun {
public:
    // Creates the run directory under the parent (a missing parent is created, mode 0700).
    [[nodiscard]] static Result<std::unique_ptr<SpillRun>, IoError> create(const std::string& parent);
    ~SpillRun();
    SpillRun(const SpillRun&) = delete;
    SpillRun& operator=(const SpillRun&) = delete;

    // Writes the document into "quillmark_spill_{n}.bin"; a number is used up even when the write
    // fails. A document beyond the reader's limits is refused before anything is created with
    // "document exceeds spill format limits". A failed write leaves no file.
    [[nodiscard]] Result<SpillFile, IoError> write(const canvas::Document& document);
    // Reads the file back and removes it, also when the read fails. A file that is no longer the
    // regular file of the written size fails with "spill file changed after it was written".
    [[nodiscard]] Result<canvas::Document, IoError> read(const SpillFile& file);

    [[nodiscard]] const std::string& directory() const noexcept { return directory_; }
    [[nodiscard]] std::uint64_t files_written() const noexcept { return files_written_.load(); }
    [[nodiscard]] std::uint64_t bytes_written() const noexcept { return bytes_written_.load(); }

private:
    SpillRun(std::string directory, int directory_fd) : directory_(std::move(directory)), directory_fd_(directory_fd) {}
    void remove(const std::string& name);

    std::string directory_;
    int directory_fd_;
    std::atomic<std::uint64_t> next_number_{0};
    std::atomic<std::uint64_t> files_written_{0};
    std::atomic<std::uint64_t> bytes_written_{0};
    // The names this run made that are still on disk.
    std::set<std::string> made_;
};

}  // namespace qm::batch
