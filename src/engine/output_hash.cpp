#include "engine/output_hash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/sha256.h"
#include "base/regular_file.h"
#include "base/replacement_file.h"
#include "engine/engine_error.h"

namespace qm::engine {
namespace {

int open_retrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

OptionError os_failure(std::string_view prefix, const std::string& path) {
    return OptionError{std::string(prefix) + IoError::last_os_error().at(path).text()};
}

}  // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    return qm::sha256_hex(qm::sha256_digest(bytes));
}

Result<std::string, OptionError> hash_output_file(const std::string& path) {
    const FileDescriptor file(open_retrying(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return make_err(os_failure("failed to open output file for hashing: ", path));
    Sha256 hasher;
    std::uint8_t buffer[kHashReadBufferBytes];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return make_err(os_failure("failed to read output file for hashing: ", path));
        }
        if (got == 0) break;
        hasher.update(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)));
    }
    return qm::sha256_hex(std::move(hasher).finalize());
}

// Through a temporary file renamed over the path: a failed write never leaves a truncated
// digest where the old one stood.
Result<Unit, OptionError> write_deterministic_hash_file(const std::string& path, std::string_view digest_text) {
    const auto failure = [](const IoError& error) {
        return OptionError{"failed to write deterministic hash file: " + error.text()};
    };
    auto created = ReplacementFile::create(path);
    if (created.is_err()) return make_err(failure(created.error()));
    ReplacementFile file = std::move(created).value();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(digest_text.data());
    if (auto written = file.write_all({bytes, digest_text.size()}); written.is_err())
        return make_err(failure(written.error()));
    if (::close(file.release_fd()) != 0) return make_err(failure(IoError::last_os_error().at(path)));
    if (auto committed = file.commit(); committed.is_err()) return make_err(failure(committed.error()));
    return Unit{};
}

}  // namespace qm::engine
