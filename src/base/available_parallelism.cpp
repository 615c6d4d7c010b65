#include "base/available_parallelism.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qm {
namespace {

// The affinity mask is read with growing set sizes up to this many processors.
constexpr int kMaxAffinityCpus = 1 << 16;

std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
    text = trim_ascii(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> read_small_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::optional<std::uint32_t> affinity_cpu_count() {
    for (int cpus = 1024; cpus <= kMaxAffinityCpus; cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) return std::nullopt;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int rc = sched_getaffinity(0, size, set);
        const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (rc == 0) return count > 0 ? std::optional<std::uint32_t>(count) : std::nullopt;
        if (errno != EINVAL) return std::nullopt;
    }
    return std::nullopt;
}

struct CgroupMount {
    std::string root;
    std::string mount_point;
};

// The directory of a cgroup path under a mount: the path relative to the mount's root.
std::string cgroup_dir(const CgroupMount& mount, std::string_view path) {
    std::string_view relative = path;
    if (mount.root != "/") {
        if (relative.substr(0, mount.root.size()) == mount.root)
            relative.remove_prefix(mount.root.size());
        else
            relative = "/";
    }
    std::string dir = mount.mount_point;
    if (!relative.empty() && relative != "/") dir += std::string(relative);
    return dir;
}

std::optional<std::uint32_t> tighter(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

std::optional<std::uint32_t> cgroup_cpu_limit() {
    const auto cgroups = read_small_file("/proc/self/cgroup");
    const auto mountinfo = read_small_file("/proc/self/mountinfo");
    if (!cgroups || !mountinfo) return std::nullopt;

    std::optional<std::string> v2_path, v1_path;
    for (const auto line : split(*cgroups, '\n')) {
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const auto id = line.substr(0, first);
        const auto controllers = line.substr(first + 1, second - first - 1);
        const auto path = std::string(line.substr(second + 1));
        if (id == "0" && controllers.empty()) {
            v2_path = path;
            continue;
        }
        for (const auto controller : split(controllers, ','))
            if (controller == "cpu") v1_path = path;
    }

    std::optional<CgroupMount> v2_mount, v1_mount;
    for (const auto line : split(*mountinfo, '\n')) {
        const auto fields = split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
        const auto fstype = *(dash + 1);
        const CgroupMount mount{std::string(fields[3]), std::string(fields[4])};
        if (fstype == "cgroup2" && !v2_mount) v2_mount = mount;
        if (fstype == "cgroup" && !v1_mount)
            for (const auto option : split(*(dash + 3), ','))
                if (option == "cpu") v1_mount = mount;
    }

    std::optional<std::uint32_t> limit;
    if (v2_path && v2_mount) {
        // A quota anywhere up the hierarchy applies to the process.
        std::string dir = cgroup_dir(*v2_mount, *v2_path);
        while (true) {
            if (const auto content = read_small_file(dir + "/cpu.max"))
                limit = tighter(limit, cpus_from_cgroup2_cpu_max(*content));
            if (dir.size() <= v2_mount->mount_point.size()) break;
            const auto slash = dir.rfind('/');
            if (slash == std::string::npos || slash < v2_mount->mount_point.size()) break;
            dir.resize(slash);
        }
    }
    if (v1_path && v1_mount) {
        const std::string dir = cgroup_dir(*v1_mount, *v1_path);
        const auto quota = read_small_file(dir + "/cpu.cfs_quota_us");
        const auto period = read_small_file(dir + "/cpu.cfs_period_us");
        if (quota && period) limit = tighter(limit, cpus_from_cgroup1_quota(*quota, *period));
    }
    return limit;
}

}  // namespace

std::optional<std::uint32_t> cpus_from_quota(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    const std::int64_t cpus = std::max<std::int64_t>(quota / period, 1);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(cpus, UINT32_MAX));
}

std::optional<std::uint32_t> cpus_from_cgroup2_cpu_max(std::string_view content) {
    const auto fields = split(trim_ascii(content), ' ');
    if (fields.size() != 2 || fields[0] == "max") return std::nullopt;
    const auto quota = parse_i64(fields[0]);
    const auto period = parse_i64(fields[1]);
    if (!quota || !period) return std::nullopt;
    return cpus_from_quota(*quota, *period);
}

std::optional<std::uint32_t> cpus_from_cgroup1_quota(std::string_view quota, std::string_view period) {
    const auto q = parse_i64(quota);
    const auto p = parse_i64(period);
    if (!q || !p) return std::nullopt;
    return cpus_from_quota(*q, *p);
}

std::optional<std::uint32_t> available_parallelism() {
    const auto cpus = affinity_cpu_count();
    if (!cpus) return std::nullopt;
    const auto quota = cgroup_cpu_limit();
    return quota ? std::min(*cpus, *quota) : *cpus;
}

}  // namespace qm
