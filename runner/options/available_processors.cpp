#include "options/available_processors.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "options/cpu_quota.hpp"

namespace tavu::test {
namespace {

struct CpuSetDeleter {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

// The processors in the affinity mask; the mask may be wider than a default cpu_set_t on large
// machines, so the set grows until the kernel accepts it.
std::optional<std::size_t> processors_in_affinity_mask() {
    for (int capacity = CPU_SETSIZE; capacity <= (1 << 22); capacity *= 2) {
        const std::unique_ptr<cpu_set_t, CpuSetDeleter> set(CPU_ALLOC(capacity));
        if (!set) return std::nullopt;
        const std::size_t size = CPU_ALLOC_SIZE(capacity);
        CPU_ZERO_S(size, set.get());
        if (sched_getaffinity(0, size, set.get()) == 0) {
            const int count = CPU_COUNT_S(size, set.get());
            if (count > 0) return static_cast<std::size_t>(count);
            return std::nullopt;
        }
        if (errno != EINVAL) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::size_t> online_processors() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0) return std::nullopt;
    return static_cast<std::size_t>(count);
}

}  // namespace

std::optional<std::size_t> available_processors() {
    std::optional<std::size_t> count = processors_in_affinity_mask();
    if (!count) count = online_processors();
    if (!count) return std::nullopt;
    if (const auto quota = cgroup_cpu_quota(read_whole_file)) count = std::min(*count, *quota);
    return count;
}

}  // namespace tavu::test
