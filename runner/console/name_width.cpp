#include "console/name_width.hpp"

#include <cstddef>

namespace tavu::test {

std::size_t name_width(const std::vector<TestCase>& tests) {
    // Only benchmark names are padded, so only they may set the width; among equal keys the last entry
    // wins. Without benchmarks every key is 0 and the last entry's length comes back, which pads nothing.
    std::size_t greatest_key = 0;
    const TestCase* widest = nullptr;
    for (const TestCase& test : tests) {
        const std::size_t key = is_benchmark_body(test.body) ? test.descriptor.name.size() : 0;
        if (widest == nullptr || key >= greatest_key) {
            greatest_key = key;
            widest = &test;
        }
    }
    return widest == nullptr ? 0 : widest->descriptor.name.size();
}

}  // namespace tavu::test
