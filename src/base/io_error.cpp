#include "base/io_error.h"

#include <cerrno>
#include <system_error>

namespace qm {

IoError IoError::last_os_error() { return from_os_code(errno); }

std::string IoError::text() const {
    if (!os_code_) return description_;
    return std::system_category().message(*os_code_) + " (os error " + std::to_string(*os_code_) + ")";
}

}  // namespace qm
