#include "boundary/render_outputs.h"

#include "base/replacement_file.h"
#include "engine/output_hash.h"

namespace qm::boundary {

namespace {

constexpr std::size_t kMaxHtmlInputBytes = std::size_t{64} << 20;

BResult<Unit> write_hash_file(const std::string& hash_path, const std::string& digest) {
    if (auto written = engine::write_deterministic_hash_file(hash_path, digest); written.is_err()) {
        return make_err(BoundaryError::value_error(written.error().message));
    }
    return Unit{};
}


}  // namespace

// A render of more text would run for minutes and end in a PDF of tens of thousands of pages.
BResult<Unit> check_html_size(std::string_view html) {
    if (html.size() <= kMaxHtmlInputBytes) return Unit{};
    return make_err(BoundaryError::value_error("HTML input of " + std::to_string(html.size()) +
                                               " bytes exceeds the limit of " + std::to_string(kMaxHtmlInputBytes) +
                                               " bytes"));
}

BResult<Unit> check_hash_path(const std::optional<std::string>& hash_path) {
    if (!hash_path) return Unit{};
    if (auto writable = check_writable_file_path(*hash_path); writable.is_err()) {
        return make_err(BoundaryError::value_error("failed to write deterministic hash file: " +
                                                   writable.error().text()));
    }
    return Unit{};
}

BResult<Unit> check_output_and_hash_paths(const std::string& output_path, const std::optional<std::string>& hash_path) {
    if (hash_path && paths_name_one_file(*hash_path, output_path))
        return make_err(BoundaryError::value_error("hash_path and output_path name the same file (" + *hash_path +
                                                   "): the hash would overwrite the PDF"));
    return check_hash_path(hash_path);
}

BResult<Unit> write_bytes_hash(const std::optional<std::string>& hash_path, const pipeline::PdfBytes& pdf) {
    if (!hash_path) return Unit{};
    return write_hash_file(*hash_path, engine::sha256_hex(pdf));
}

BResult<Unit> write_file_hash(const std::optional<std::string>& hash_path, const std::string& output_path) {
    if (!hash_path) return Unit{};
    auto digest = engine::hash_output_file(output_path);
    if (digest.is_err()) return make_err(BoundaryError::value_error(digest.error().message));
    return write_hash_file(*hash_path, digest.value());
}

}  // namespace qm::boundary
