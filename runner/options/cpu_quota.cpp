/*
 * Works out how many whole processors the process's control group grants. cgroup_cpu_quota reads
 * the process's cgroup paths and the mount table, maps each path to a directory under a mount
 * point, and walks from there up to the mount point, keeping the smallest quota. An empty optional
 * stands for no known limit, so unreadable or malformed input is passed over rather than reported.
 * The views from the splitting helpers point into the caller's text and must not outlive it.
 */
#include "options/cpu_quota.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/numbers.hpp"

namespace tavu::test {
namespace {

// Keeps empty parts and gives at least one: "a,,b" has three parts, and empty text has one empty
// part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A final line feed ends the last line rather than starting another, so "x\n" is one line; empty
// lines in between stay.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines = split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    for (const std::string_view part : split(text, ' ')) {
        if (!part.empty()) words.push_back(part);
    }
    return words;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes space, tab, newline and backslash in paths as a backslash and three octal digits.
std::string unescape_mount_path(std::string_view text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // For \040 this gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal
        // digits after it is kept as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && is_octal_digit(text[i + 1]) && is_octal_digit(text[i + 2]) &&
            is_octal_digit(text[i + 3])) {
            path += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            path += text[i];
        }
    }
    return path;
}

// Directories are joined as directory + "/name", so the mount point "/" becomes "".
std::string without_trailing_slashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::optional<std::size_t> whole_processors(std::string_view quota_text, std::string_view period_text) {
    const auto quota = parse_unsigned(trimmed(quota_text));
    const auto period = parse_unsigned(trimmed(period_text));
    if (!quota || !period || *period == 0) return std::nullopt;
    // A part of a processor counts as a whole one: 150000 / 100000 gives 1 with a remainder, so 2.
    // Dividing first avoids the overflow that adding period - 1 to a large quota could cause.
    const std::uint64_t rounded_up = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    return static_cast<std::size_t>(std::max<std::uint64_t>(rounded_up, 1));
}

// The directory of `path` inside the hierarchy mounted by `mount`, when the mount reaches it.
std::optional<std::string> directory_in_mount(const CgroupMount& mount, std::string_view path) {
    std::string_view relative = path;
    if (mount.root != "/") {
        if (!path.starts_with(mount.root)) return std::nullopt;
        relative = path.substr(mount.root.size());
        // A shared prefix must end at a path component: with root "/a", the path "/a/b" leaves
        // "/b", but "/ab" leaves "b" and lies outside the mount.
        if (!relative.empty() && relative.front() != '/') return std::nullopt;
    }
    return without_trailing_slashes(without_trailing_slashes(mount.mount_point) + std::string(relative));
}

std::optional<std::size_t> smaller(std::optional<std::size_t> a, std::optional<std::size_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// The smallest quota from `directory` up to the mount point, each level read by `quota_at`: a
// quota on an ancestor limits every cgroup below it.
template <class QuotaAt>
std::optional<std::size_t> smallest_along_path(std::string directory, const std::string& mount_point,
                                               QuotaAt quota_at) {
    const std::string top = without_trailing_slashes(mount_point);
    std::optional<std::size_t> result;
    // From /sys/fs/cgroup/a/b with top /sys/fs/cgroup this reads b, then a, then the top itself
    // and stops. The directory passed in must be at or below the mount point, since the length
    // comparison alone ends the climb.
    while (true) {
        result = smaller(result, quota_at(directory));
        if (directory.size() <= top.size()) return result;
        directory.resize(directory.rfind('/'));
    }
}

std::optional<std::size_t> quota_in_hierarchy(const std::vector<CgroupMount>& mounts, CgroupVersion version,
                                              const std::string& path, const FileReader& read_file) {
    for (const CgroupMount& mount : mounts) {
        if (mount.version != version) continue;
        const std::optional<std::string> directory = directory_in_mount(mount, path);
        if (!directory) continue;
        // The first mount that reaches the path decides, even if it yields no quota; later mounts
        // of the same version are not tried.
        return smallest_along_path(*directory, mount.mount_point, [&](const std::string& level) {
            switch (version) {
                case CgroupVersion::V2: {
                    const auto cpu_max = read_file(level + "/cpu.max");
                    return cpu_max ? quota_from_cpu_max(*cpu_max) : std::nullopt;
                }
                case CgroupVersion::V1: {
                    const auto quota = read_file(level + "/cpu.cfs_quota_us");
                    const auto period = read_file(level + "/cpu.cfs_period_us");
                    return quota && period ? quota_from_cfs(*quota, *period) : std::nullopt;
                }
            }
            return std::optional<std::size_t>{};
        });
    }
    return std::nullopt;
}

}  // namespace

CgroupMembership parse_cgroup_membership(std::string_view proc_self_cgroup) {
    CgroupMembership membership;
    for (const std::string_view line : lines_of(proc_self_cgroup)) {
        // hierarchy-id:controller-list:path; the path may itself hold colons.
        const std::size_t first = line.find(':');
        if (first == std::string_view::npos) continue;
        const std::size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view hierarchy = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        // The unified hierarchy's line has id 0 and no controllers, as in 0::/a. Other lines are
        // searched for the whole name cpu, so 4:cpu,cpuacct:/a counts but a line with only cpuset
        // does not.
        if (hierarchy == "0" && controllers.empty()) {
            membership.unified_path = path;
        } else {
            const auto names = split(controllers, ',');
            if (std::find(names.begin(), names.end(), "cpu") != names.end()) membership.cpu_controller_path = path;
        }
    }
    return membership;
}

std::vector<CgroupMount> parse_cgroup_mounts(std::string_view mountinfo) {
    std::vector<CgroupMount> mounts;
    for (const std::string_view line : lines_of(mountinfo)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const std::vector<std::string_view> fields = words_of(line);
        if (fields.size() < 7) continue;
        // Six fields come before the optional ones, so the search for the lone dash starts at
        // index 6 and cannot stop at an earlier field.
        const auto separator = std::find(fields.begin() + 6, fields.end(), "-");
        // The dash, the type and the source must be there. When no dash was found the distance is
        // 0, so that line is dropped here too.
        if (fields.end() - separator < 3) continue;
        const std::string_view type = *(separator + 1);
        CgroupMount mount{CgroupVersion::V2, unescape_mount_path(fields[3]), unescape_mount_path(fields[4])};
        if (type == "cgroup2") {
            mounts.push_back(std::move(mount));
        } else if (type == "cgroup" && fields.end() - separator >= 4) {
            // A v1 mount names its controllers in the super-options, the third field after the
            // dash, hence the distance of at least 4 above.
            const auto options = split(*(separator + 3), ',');
            if (std::find(options.begin(), options.end(), "cpu") == options.end()) continue;
            mount.version = CgroupVersion::V1;
            mounts.push_back(std::move(mount));
        }
    }
    return mounts;
}

std::optional<std::size_t> quota_from_cpu_max(std::string_view cpu_max) {
    // Trimming removes the final line feed, which would otherwise stay on the period. "150000
    // 100000" gives 2; "max 100000" gives nothing.
    const std::vector<std::string_view> fields = words_of(trimmed(cpu_max));
    if (fields.size() != 2 || fields[0] == "max") return std::nullopt;
    return whole_processors(fields[0], fields[1]);
}

std::optional<std::size_t> quota_from_cfs(std::string_view cfs_quota_us, std::string_view cfs_period_us) {
    // "-1" (no quota) is not an unsigned number and so gives nothing.
    return whole_processors(cfs_quota_us, cfs_period_us);
}

std::optional<std::size_t> cgroup_cpu_quota(const FileReader& read_file) {
    const std::optional<std::string> proc_self_cgroup = read_file("/proc/self/cgroup");
    if (!proc_self_cgroup) return std::nullopt;
    const CgroupMembership membership = parse_cgroup_membership(*proc_self_cgroup);
    std::vector<CgroupMount> mounts;
    if (const auto mountinfo = read_file("/proc/self/mountinfo")) mounts = parse_cgroup_mounts(*mountinfo);
    // Also taken when the table was readable but listed no usable mount. The assumed mount is v2,
    // so a v1 path then finds no quota.
    if (mounts.empty()) {
        // Without the mount table, assume the usual place of the unified hierarchy.
        mounts.push_back({CgroupVersion::V2, "/", "/sys/fs/cgroup"});
    }
    std::optional<std::size_t> quota;
    if (membership.unified_path) {
        quota = smaller(quota, quota_in_hierarchy(mounts, CgroupVersion::V2, *membership.unified_path, read_file));
    }
    if (membership.cpu_controller_path) {
        quota =
            smaller(quota, quota_in_hierarchy(mounts, CgroupVersion::V1, *membership.cpu_controller_path, read_file));
    }
    return quota;
}

std::optional<std::string> read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    // An empty file gives an empty string, not nothing: inserting no characters sets the fail
    // state of contents, which is not examined.
    contents << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return contents.str();
}

}  // namespace tavu::test
