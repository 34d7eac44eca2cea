// A test as the runner is given it: declared in code, or an entry of a constant table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "records/test_body.hpp"
#include "records/test_descriptor.hpp"

namespace tavu::test {

struct TestCase {
    TestDescriptor descriptor;
    TestBody body;
};

// A constant-table entry, built at compile time; the runner copies it into a TestCase.
struct StaticTestDescriptor {
    std::string_view name;
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    std::string_view source_file;
    std::uint64_t start_line = 0;
    std::uint64_t start_col = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_col = 0;
    enum class ShouldPanic { No, Yes, YesWithMessage } should_panic = ShouldPanic::No;
    std::string_view expected_message;  // used with YesWithMessage
    bool compile_fail = false;
    bool no_run = false;
    TestKind kind = TestKind::Unclassified;
};
struct StaticTestCase {
    StaticTestDescriptor descriptor;
    std::variant<TestFunction, BenchFunction> body;
};
TestCase to_test_case(const StaticTestCase& entry);

}  // namespace tavu::test
