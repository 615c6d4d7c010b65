#pragma once
// The number of processors available to the process: its CPU affinity mask, limited by a
// control-group CPU quota where one applies (cgroup v2 "cpu.max", cgroup v1 CFS quota).

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

// Whole processors a quota grants: floor(quota / period), at least 1. Nothing when the quota
// is unlimited or either value is unusable.
[[nodiscard]] std::optional<std::uint32_t> cpus_from_quota(std::int64_t quota, std::int64_t period);

// The content of a cgroup v2 "cpu.max" file: "max <period>" or "<quota> <period>".
[[nodiscard]] std::optional<std::uint32_t> cpus_from_cgroup2_cpu_max(std::string_view content);

// The contents of the cgroup v1 "cpu.cfs_quota_us" and "cpu.cfs_period_us" files (-1 = none).
[[nodiscard]] std::optional<std::uint32_t> cpus_from_cgroup1_quota(std::string_view quota,
                                                                  std::string_view period);

// The processors of the affinity mask, limited by the cgroup quota of the process; nothing
// when the affinity mask cannot be read.
[[nodiscard]] std::optional<std::uint32_t> available_parallelism();

}  // namespace qm
