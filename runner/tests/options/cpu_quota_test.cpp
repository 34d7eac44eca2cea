/*
 * Pins how a processor quota is read from Linux control groups, first in the text parsers and then
 * end to end. The parser tests pass literal file contents straight to quota_from_cpu_max,
 * quota_from_cfs, parse_cgroup_membership and parse_cgroup_mounts. The later tests fill a
 * FakeFiles map and hand its reader to cgroup_cpu_quota, so membership, mounts and limits come
 * from memory and not from the host. A path that was not added reads as nullopt, which stands for
 * a file that cannot be read.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "options/cpu_quota.hpp"

namespace tavu::test {
namespace {

TEST(CpuQuotaTest, QuotaIsRoundedUpToWholeProcessors) {
    struct Case {
        std::string cpu_max;
        std::optional<std::size_t> processors;
    };
    // The result is quota divided by period, rounded up and never below one: 150000 / 100000 is
    // 1.5 and gives 2, while a quota of 0 still gives 1. A zero or absent period means no quota,
    // not an error. The last row checks that the largest 64-bit value survives the rounding
    // unchanged.
    const Case cases[] = {
        {"max 100000\n", std::nullopt},
        {"200000 100000\n", 2},
        {"150000 100000\n", 2},
        {"100001 100000", 2},
        {"50000 100000\n", 1},
        {"1 100000\n", 1},
        {"0 100000\n", 1},
        {"100000 0\n", std::nullopt},
        {"100000\n", std::nullopt},
        {"", std::nullopt},
        {"abc 100000\n", std::nullopt},
        {"18446744073709551615 1\n", std::size_t{18446744073709551615u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpu_max);
        EXPECT_EQ(quota_from_cpu_max(c.cpu_max), c.processors);
    }
    // Version one keeps quota and period in separate files, and a quota of -1 means no limit.
    // 250000 / 100000 is 2.5, so three processors.
    EXPECT_EQ(quota_from_cfs("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(quota_from_cfs("250000\n", "100000\n"), 3u);
    EXPECT_EQ(quota_from_cfs("250000\n", "0\n"), std::nullopt);
}

TEST(CpuQuotaTest, MembershipNamesTheUnifiedAndTheCpuControllerPaths) {
    const CgroupMembership v2 = parse_cgroup_membership("0::/user.slice/session-2.scope\n");
    EXPECT_EQ(v2.unified_path, "/user.slice/session-2.scope");
    EXPECT_EQ(v2.cpu_controller_path, std::nullopt);

    // Controllers must match as whole names: cpuset comes before the right line and cpuacct after
    // it, so a prefix match would pick "/" or "/elsewhere". The path itself holds a colon, so only
    // the first two colons of a line separate fields.
    const CgroupMembership hybrid = parse_cgroup_membership(
        "12:cpuset:/\n"
        "5:cpu,cpuacct:/docker/ab:c\n"
        "4:cpuacct:/elsewhere\n"
        "0::/docker/ab:c\n");
    EXPECT_EQ(hybrid.unified_path, "/docker/ab:c");
    EXPECT_EQ(hybrid.cpu_controller_path, "/docker/ab:c");

    // A line without the three fields is skipped, and a named hierarchy without the cpu controller
    // sets neither path.
    const CgroupMembership none = parse_cgroup_membership("garbage\n1:name=systemd:/x\n");
    EXPECT_EQ(none.unified_path, std::nullopt);
    EXPECT_EQ(none.cpu_controller_path, std::nullopt);
}

TEST(CpuQuotaTest, MountsAreTheCgroupHierarchiesThatMatter) {
    // The number of optional fields before the lone "-" varies from none to two here, so the type
    // has to be found from that separator. Octal escapes are decoded, \040 to a space and \134 to
    // a backslash. The cpuacct-only mount and the line that ends at the separator are dropped.
    const std::string mountinfo =
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw,nsdelegate\n"
        "31 25 0:27 /kube\\040pods /mnt/cg\\134v2 rw - cgroup2 none rw\n"
        "40 26 0:35 / /sys/fs/cgroup/cpu,cpuacct rw shared:16 master:3 - cgroup cgroup rw,cpu,cpuacct\n"
        "41 26 0:36 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n"
        "42 26 0:37 / /broken rw -\n";
    const std::vector<CgroupMount> expected = {
        {CgroupVersion::V2, "/", "/sys/fs/cgroup"},
        {CgroupVersion::V2, "/kube pods", "/mnt/cg\\v2"},
        {CgroupVersion::V1, "/", "/sys/fs/cgroup/cpu,cpuacct"},
    };
    EXPECT_EQ(parse_cgroup_mounts(mountinfo), expected);
}

// A file system made of a few files.
class FakeFiles {
public:
    FakeFiles& add(const std::string& path, const std::string& contents) {
        files_[path] = contents;
        return *this;
    }
    // The returned function keeps a pointer to this object, so the FakeFiles must outlive each use
    // of it.
    FileReader reader() const {
        return [this](const std::string& path) -> std::optional<std::string> {
            const auto it = files_.find(path);
            if (it == files_.end()) return std::nullopt;
            return it->second;
        };
    }

private:
    std::map<std::string, std::string> files_;
};

constexpr const char* V2_MOUNT = "30 25 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";

TEST(CpuQuotaTest, SmallestQuotaOnTheCgroupOrItsAncestorsWins) {
    FakeFiles files;
    // The walk from /a/b/c up to the root meets no limit, 3, 8 and no limit, so 3 wins. The /b/c
    // entry would give 1 if it were read by mistake.
    files.add("/proc/self/cgroup", "0::/a/b/c\n")
        .add("/proc/self/mountinfo", V2_MOUNT)
        .add("/sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n")
        .add("/sys/fs/cgroup/a/b/cpu.max", "300000 100000\n")
        .add("/sys/fs/cgroup/a/cpu.max", "800000 100000\n")
        .add("/sys/fs/cgroup/cpu.max", "max 100000\n")
        .add("/sys/fs/cgroup/b/c/cpu.max", "100000 100000\n");  // not an ancestor
    EXPECT_EQ(cgroup_cpu_quota(files.reader()), 3u);
}

TEST(CpuQuotaTest, CgroupPathIsTakenRelativeToTheMountedRoot) {
    FakeFiles files;
    // The mount shows only the subtree under /kube, so /kube/pod1 is found at pod1 below the mount
    // point. Half a processor rounds up to 1.
    files.add("/proc/self/cgroup", "0::/kube/pod1\n")
        .add("/proc/self/mountinfo", "31 25 0:27 /kube /sys/fs/cgroup rw - cgroup2 none rw\n")
        .add("/sys/fs/cgroup/pod1/cpu.max", "50000 100000\n");
    EXPECT_EQ(cgroup_cpu_quota(files.reader()), 1u);

    FakeFiles outside;  // the mounted root does not reach the process's cgroup
    // "/kubelet" begins with the text "/kube" but is not below it. Both cpu.max files would give
    // 1, so nullopt shows that neither a bare text prefix nor the mount point itself was used.
    outside.add("/proc/self/cgroup", "0::/kubelet/pod1\n")
        .add("/proc/self/mountinfo", "31 25 0:27 /kube /sys/fs/cgroup rw - cgroup2 none rw\n")
        .add("/sys/fs/cgroup/let/pod1/cpu.max", "50000 100000\n")
        .add("/sys/fs/cgroup/cpu.max", "50000 100000\n");
    EXPECT_EQ(cgroup_cpu_quota(outside.reader()), std::nullopt);
}

TEST(CpuQuotaTest, VersionOneQuotaCountsToo) {
    FakeFiles files;
    // The unified file allows 6 processors and the version one pair 1.5, rounded up to 2. The
    // smaller one counts, whichever hierarchy it comes from.
    files.add("/proc/self/cgroup", "4:cpu,cpuacct:/job\n0::/job\n")
        .add("/proc/self/mountinfo",
             std::string(V2_MOUNT) + "40 26 0:35 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n")
        .add("/sys/fs/cgroup/job/cpu.max", "600000 100000\n")
        .add("/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "150000\n")
        .add("/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n")
        .add("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n")
        .add("/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(cgroup_cpu_quota(files.reader()), 2u);
}

TEST(CpuQuotaTest, NoQuotaWhenNothingCanBeRead) {
    EXPECT_EQ(cgroup_cpu_quota(FakeFiles().reader()), std::nullopt);

    FakeFiles without_mountinfo;  // the unified hierarchy is then looked for at its usual place
    without_mountinfo.add("/proc/self/cgroup", "0::/\n").add("/sys/fs/cgroup/cpu.max", "200000 100000\n");
    EXPECT_EQ(cgroup_cpu_quota(without_mountinfo.reader()), 2u);

    FakeFiles unlimited;
    unlimited.add("/proc/self/cgroup", "0::/\n")
        .add("/proc/self/mountinfo", V2_MOUNT)
        .add("/sys/fs/cgroup/cpu.max", "max 100000\n");
    EXPECT_EQ(cgroup_cpu_quota(unlimited.reader()), std::nullopt);
}

}  // namespace
}  // namespace tavu::test
