/*
 * Narrows the table to the entries of this run, then sorts their positions into tests and
 * benchmarks, so that ordering a run moves indices and not entries.
 */
#include "execution/run_plan.hpp"

#include <string>
#include <utility>

#include "selection/selection.hpp"
#include "selection/shuffle.hpp"
#include "selection/shuffle_seed.hpp"

namespace tavu::test {

RunPlan plan_run(const RunOptions& options, std::vector<TestCase> table) {
    RunPlan plan;
    // Taken now because the next line moves the table away.
    const std::uint64_t table_size = table.size();
    plan.selected = select_tests(options, std::move(table));
    // Before the shuffle, so that a shard's order follows from the seed it reports.
    if (options.shard) plan.selected = select_shard(std::move(plan.selected), *options.shard);
    if (!options.benchmark_mode) plan.selected = benchmarks_as_tests(std::move(plan.selected));
    plan.tests.reserve(plan.selected.size());
    for (std::uint64_t index = 0; index < plan.selected.size(); ++index) {
        TestCase& entry = plan.selected[index];
        if (is_benchmark_body(entry.body)) {
            entry.descriptor.name_pad = NamePad::PadRight;
            plan.benchmarks.push_back(index);
        } else {
            plan.tests.push_back(index);
        }
    }
    // Entries left to other shards count too: with 10 in the table, 6 past the filters and 3 of
    // those in this shard, it is 7.
    plan.filtered_out = table_size - plan.selected.size();
    plan.shuffle_seed = resolve_shuffle_seed(options);
    // Benchmarks keep their order under a seed, and since the entries stay put, each test_index
    // still finds its own.
    if (plan.shuffle_seed) {
        shuffle_run_order(*plan.shuffle_seed, plan.tests, [&plan](std::uint64_t index) -> const std::string& {
            return plan.selected[index].descriptor.name;
        });
    }
    return plan;
}

}  // namespace tavu::test
