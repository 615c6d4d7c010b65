#include "batch/spill_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/replacement_file.h"


namespace qm::batch {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSpillBufferBytes = std::size_t{64} << 10;

std::optional<std::string_view> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

bool switch_on(std::string_view text) {
    if (text == "1") return true;
    constexpr std::string_view kTrue = "true";
    return text.size() == kTrue.size() &&
           std::equal(text.begin(), text.end(), kTrue.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

class FileSpillSource final : public SpillSource {
public:
    FileSpillSource(int fd, std::uint64_t size) : fd_(fd), left_(size), buffer_(kSpillBufferBytes) {}

    Result<Unit, IoError> read(std::span<std::uint8_t> out) override {
        while (!out.empty()) {
            if (start_ == end_) {
                const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return make_err(IoError::last_os_error());
                }
                if (n == 0) return make_err(IoError::other("failed to fill whole buffer"));
                start_ = 0;
                end_ = static_cast<std::size_t>(n);
            }
            const std::size_t take = std::min(out.size(), end_ - start_);
            std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), take, out.begin());
            start_ += take;
            out = out.subspan(take);
            left_ -= std::min<std::uint64_t>(left_, take);
        }
        return Unit{};
    }
    std::uint64_t remaining() const noexcept override { return left_; }

private:
    int fd_;
    std::uint64_t left_;
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0, end_ = 0;
};

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::string> spill_parent_from(std::optional<std::string_view> spill_switch,
                                             std::optional<std::string_view> spill_dir) {
    if (spill_dir) return std::string(*spill_dir);
    if (spill_switch && switch_on(*spill_switch)) {
        std::error_code error;
        const fs::path temp = fs::temp_directory_path(error);
        return error ? std::string("/tmp") : temp.string();
    }
    return std::nullopt;
}

std::optional<std::string> spill_parent_from_environment() {
    return spill_parent_from(env_text("QUILLMARK_JIT_SPILL"), env_text("QUILLMARK_JIT_SPILL_DIR"));
}

Result<std::unique_ptr<SpillRun>, IoError> SpillRun::create(const std::string& parent) {
    if (parent.empty() || parent.find('\0') != std::string::npos) return make_err(IoError::from_os_code(ENOENT));
    std::error_code error;
    if (!fs::exists(parent, error)) {
        fs::create_directories(parent, error);
        if (error) return make_err(IoError::from_os_code(error.value()));
        fs::permissions(parent, fs::perms::owner_all, fs::perm_options::replace, error);
    }
    std::string pattern = (fs::path(parent) / "quillmark_spill-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return make_err(IoError::last_os_error());
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const IoError failure = IoError::last_os_error();
        ::rmdir(pattern.c_str());
        return make_err(failure);
    }
    return std::unique_ptr<SpillRun>(new SpillRun(std::move(pattern), fd));
}

SpillRun::~SpillRun() {
    for (const std::string& name : made_) ::unlinkat(directory_fd_, name.c_str(), 0);
    ::close(directory_fd_);
    ::rmdir(directory_.c_str());
}

void SpillRun::remove(const std::string& name) {
    ::unlinkat(directory_fd_, name.c_str(), 0);
    made_.erase(name);
}

Result<SpillFile, IoError> SpillRun::write(const canvas::Document& document) {
    if (!within_spill_limits(document)) return make_err(IoError::other("document exceeds spill format limits"));
    const std::uint64_t number = next_number_.fetch_add(1);
    SpillFile file{"quillmark_spill_" + std::to_string(number) + ".bin", 0};
    const Descriptor out{
        ::openat(directory_fd_, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (out.fd < 0) return make_err(IoError::last_os_error());
    made_.insert(file.name);
    SpillEncoder encoder([&](std::span<const std::uint8_t> bytes) { return write_all_to(out.fd, bytes); },
                         kSpillBufferBytes);
    encoder.document(document);
    if (auto finished = encoder.finish(); finished.is_err()) {
        remove(file.name);
        return make_err(finished.error());
    }
    struct stat status {};
    file.size = ::fstat(out.fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    files_written_.fetch_add(1);
    bytes_written_.fetch_add(file.size);
    return file;
}

Result<canvas::Document, IoError> SpillRun::read(const SpillFile& file) {
    const Descriptor in{::openat(directory_fd_, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) {
        const IoError failure = IoError::last_os_error();
        remove(file.name);
        return make_err(failure);
    }
    struct stat status {};
    if (::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != file.size) {
        remove(file.name);
        return make_err(IoError::other("spill file changed after it was written"));
    }
    FileSpillSource source(in.fd, file.size);
    auto document = decode_spill_document(source);
    if (document.is_err()) {
        remove(file.name);
        return document;
    }
    if (::unlinkat(directory_fd_, file.name.c_str(), 0) != 0) {
        const IoError failure = IoError::last_os_error();
        made_.erase(file.name);
        return make_err(failure);
    }
    made_.erase(file.name);
    return document;
}

}  // namespace qm::batch
