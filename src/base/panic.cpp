#include "base/panic.h"

namespace qm {

void panic_at(const char* file, int line, const std::string& message) {
    throw Panic(std::string(file) + ":" + std::to_string(line) + ": " + message);
}

}  // namespace qm
