#include "base/io_error.h"

#include <cerrno>
#include <system_error>

#include "base/quoted_text.h"

namespace qm {

IoError IoError::last_os_error() { return from_os_code(errno); }

IoError IoError::at(std::string_view path) && {
    if (!path_) path_ = std::string(path);
    return std::move(*this);
}

std::string IoError::text() const {
    if (!path_) return reason();
    return quoted_text(*path_) + ": " + reason();
}

std::string IoError::reason() const {
    if (!os_code_) return description_;
    return std::system_category().message(*os_code_) + " (os error " + std::to_string(*os_code_) + ")";
}

}  // namespace qm
