#pragma once
// The failure of reading an engine option. Python sees it as a ValueError with this message.

#include <string>

namespace qm::engine {

struct OptionError {
    std::string message;
    friend bool operator==(const OptionError&, const OptionError&) = default;
};

}  // namespace qm::engine
