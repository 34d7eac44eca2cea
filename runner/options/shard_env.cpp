/*
 * Turns the two sharding variables into an optional TestShard. read_test_shard fetches both texts
 * and hands them to parse_test_shard, which does no environment access or panicking itself and
 * returns any complaint as an error. read_test_shard then panics with that message.
 */
#include "options/shard_env.hpp"

#include "base/numbers.hpp"
#include "failure/panic.hpp"
#include "options/environment.hpp"

namespace tavu::test {
namespace {

std::string quoted(const char* variable, const std::string& value) {
    return std::string(variable) + " is `" + value + "`";
}

}  // namespace

Result<std::optional<TestShard>, std::string> parse_test_shard(const std::optional<std::string>& total,
                                                               const std::optional<std::string>& index) {
    if (!total && !index) return std::optional<TestShard>{};
    // One without the other would quietly run every test on every machine.
    if (!index) return Err(quoted(ENV_TOTAL_SHARDS, *total) + ", but " + ENV_SHARD_INDEX + " is not set.");
    if (!total) return Err(quoted(ENV_SHARD_INDEX, *index) + ", but " + ENV_TOTAL_SHARDS + " is not set.");

    const auto count = parse_unsigned(*total);
    if (!count || *count == 0) return Err(quoted(ENV_TOTAL_SHARDS, *total) + ", should be a positive integer.");
    // The total is checked first because it bounds the index: with a total of 4, indexes 0 to 3
    // pass and 4 is refused. A total of 1 leaves only index 0.
    const auto position = parse_unsigned(*index);
    if (!position || *position >= *count) {
        return Err(quoted(ENV_SHARD_INDEX, *index) + ", should be a number below " + ENV_TOTAL_SHARDS + " (`" + *total +
                   "`).");
    }
    return std::optional<TestShard>{TestShard{*position, *count}};
}

std::optional<TestShard> read_test_shard() {
    auto shard = parse_test_shard(environment_text(ENV_TOTAL_SHARDS), environment_text(ENV_SHARD_INDEX));
    if (!shard) panic(std::move(shard).error());
    return *shard;
}

}  // namespace tavu::test
