#pragma once
// The process's peak resident memory (Linux). A benchmark restarts the mark before it runs, so
// that the figure it reports is its own and not that of a larger case run before it.

#include <malloc.h>

#include <fstream>
#include <string>

namespace qm::bench {

// Restarts the kernel's high-water mark at the current resident size, once the allocator has
// handed back what earlier cases freed.
inline void restart_peak_rss() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak resident memory in MiB since the last restart (or since the process started); 0 when
// the kernel does not say.
[[nodiscard]] inline double peak_rss_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

}  // namespace qm::bench
