#include "base/private_temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <span>
#include <utility>

#include "base/replacement_file.h"

namespace qm {
namespace {

constexpr int kNameAttempts = 16;

std::string random_suffix() {
    std::random_device device;
    std::string suffix;
    for (int word = 0; word < 2; ++word) {
        const std::uint32_t bits = device();
        for (int shift = 28; shift >= 0; shift -= 4) suffix.push_back("0123456789abcdef"[(bits >> shift) & 0xF]);
    }
    return suffix;
}

}  // namespace

std::string temporary_directory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && *directory != '\0' ? std::string(directory) : std::string("/tmp");
}

Result<PrivateTempFile, IoError> PrivateTempFile::create(const std::string& directory, std::string_view prefix,
                                                         std::string_view extension, std::string_view content) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = directory + "/" + std::string(prefix) + random_suffix() + std::string(extension);
        // O_EXCL with O_NOFOLLOW: a name someone else made, file or link, is never opened.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return make_err(IoError::last_os_error());
        }
        PrivateTempFile file(std::move(path));
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        auto written = write_all_to(fd, bytes);
        const bool closed = ::close(fd) == 0;
        if (written.is_err()) return make_err(written.error());
        if (!closed) return make_err(IoError::last_os_error());
        return file;
    }
    return make_err(IoError::from_os_code(EEXIST));
}

PrivateTempFile::PrivateTempFile(PrivateTempFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

PrivateTempFile::~PrivateTempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace qm
