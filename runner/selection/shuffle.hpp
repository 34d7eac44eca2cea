// The reproducible shuffled order: a seed gives the same order of the same names on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/test_case.hpp"
#include "selection/siphash.hpp"

namespace tavu::test {

// Draws the positions of one shuffle: a SipHash-1-3 chain seeded with the seed and keyed by the set
// of names, so a seed reproduces the order of the same list on every machine.
class ShuffleGenerator {
public:
    ShuffleGenerator(std::uint64_t seed, std::uint64_t name_set_hash) : state_(seed), name_set_hash_(name_set_hash) {}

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
