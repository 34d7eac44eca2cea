// Which table entries take part in a run or a listing, what becomes of benchmarks outside benchmark
// mode, and the order in which the tests start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/result.hpp"
#include "runner/run_options.hpp"
#include "runner/siphash.hpp"
#include "runner/test_records.hpp"

namespace tavu::test {

// Applies the filters, skip filters, must-panic exclusion and ignored mode; keeps the table order.
std::vector<TestCase> select_tests(const RunOptions& options, std::vector<TestCase> tests);

// Gives every benchmark body its run-once test form; names and order stay.
std::vector<TestCase> benchmarks_as_tests(std::vector<TestCase> tests);

// The wall clock, read as its distance from 1970-01-01 00:00:00 UTC.
struct WallClockReading {
    bool before_epoch = false;
    Duration distance;  // since the epoch, or until it when before_epoch
};
using WallClock = std::function<WallClockReading()>;

WallClockReading read_system_clock();

// The seed a clock reading gives: nanoseconds since 1970, wrapped to 64 bits; the error text for a
// reading before 1970.
Result<std::uint64_t, std::string> clock_seed(const WallClockReading& reading);

// The explicit seed, else (when shuffling) one from the clock, else none. A clock before 1970 is an
// unrecoverable failure of the runner.
std::optional<std::uint64_t> resolve_shuffle_seed(const RunOptions& options,
                                                  const WallClock& clock = read_system_clock);

// Draws the positions of one shuffle: a SipHash-1-3 chain seeded with the seed and keyed by the set
// of names, so a seed reproduces the order of the same list on every machine.
class ShuffleGenerator {
public:
    ShuffleGenerator(std::uint64_t seed, std::uint64_t name_set_hash)
        : state_(seed), name_set_hash_(name_set_hash) {}

    // The next value of the chain.
    std::uint64_t next();

private:
    std::uint64_t state_;
    std::uint64_t name_set_hash_;
};

// Hashes the list's length and names, in order, for the shuffle.
class NameSetHasher {
public:
    explicit NameSetHasher(std::uint64_t count);
    void add_name(std::string_view name);
    std::uint64_t finish() const { return hasher_.finish(); }

private:
    SipHasher13 hasher_;
};

// Permutes `tests` in place with `seed`; `name_of(entry)` gives an entry's test name.
template <class T, class NameOf>
void shuffle_run_order(std::uint64_t seed, std::vector<T>& tests, NameOf&& name_of) {
    const std::size_t count = tests.size();
    if (count == 0) {
        return;
    }
    NameSetHasher names(count);
    for (const T& entry : tests) {
        names.add_name(std::string_view(name_of(entry)));
    }
    ShuffleGenerator generator(seed, names.finish());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = i + static_cast<std::size_t>(generator.next() % (count - i));
        if (j != i) {
            using std::swap;
            swap(tests[i], tests[j]);
        }
    }
}

// The common case: a list of test cases, shuffled by their descriptor names.
inline void shuffle_run_order(std::uint64_t seed, std::vector<TestCase>& tests) {
    shuffle_run_order(seed, tests, [](const TestCase& test) -> const std::string& { return test.descriptor.name; });
}

}  // namespace tavu::test
