// The processor quota of the process's control group (cgroup v2 "cpu.max", v1 CFS quota), worked
// out from file contents so that every step can be checked without a real cgroup tree.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavu::test {

// The process's place in the unified (v2) hierarchy and in the v1 hierarchy of the cpu controller,
// from the contents of /proc/self/cgroup.
struct CgroupMembership {
    std::optional<std::string> unified_path;
    std::optional<std::string> cpu_controller_path;
};
CgroupMembership parse_cgroup_membership(std::string_view proc_self_cgroup);

enum class CgroupVersion { V1, V2 };

// A mounted cgroup hierarchy: the path inside the hierarchy that is mounted, and where.
struct CgroupMount {
    CgroupVersion version;
    std::string root;
    std::string mount_point;
    bool operator==(const CgroupMount&) const = default;
};
// The cgroup2 mounts and the v1 mounts that carry the cpu controller, from /proc/self/mountinfo.
std::vector<CgroupMount> parse_cgroup_mounts(std::string_view mountinfo);

// Whole processors allowed by a quota: quota / period rounded up, at least 1. Nothing when the
// contents set no quota ("max", "-1") or cannot be read as numbers.
std::optional<std::size_t> quota_from_cpu_max(std::string_view cpu_max);
std::optional<std::size_t> quota_from_cfs(std::string_view cfs_quota_us, std::string_view cfs_period_us);

// Gives a file's contents, or nothing when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The smallest quota set on the process's cgroup or any of its ancestors, in either hierarchy.
std::optional<std::size_t> cgroup_cpu_quota(const FileReader& read_file);

// Reads a whole file from the file system.
std::optional<std::string> read_whole_file(const std::string& path);

}  // namespace tavu::test
