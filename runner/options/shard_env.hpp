// The shard of the selected tests that this run keeps, from the sharding variables.
#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "options/run_options.hpp"

namespace tavu::test {

// The shard that the two values (unset when absent) name: none when both are absent. The error is
// the message that ends the process: a value that is not a number, a total of 0, an index not below
// the total, or one value without the other.
Result<std::optional<TestShard>, std::string> parse_test_shard(const std::optional<std::string>& total,
                                                               const std::optional<std::string>& index);

// The shard from TEST_TOTAL_SHARDS and TEST_SHARD_INDEX. A malformed pair is an unrecoverable failure
// of the calling thread (a panic).
std::optional<TestShard> read_test_shard();

}  // namespace tavu::test
