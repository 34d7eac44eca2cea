// Positions matter: the test table and the panic reports point at lines 5, 8 and 9 (checks/suite_layout_test.cpp).
#include "crates/tavu-runtime/tests/support/hardware_test.hpp"
namespace tavu::test {
static void
   generated_compute_exchange_graph_runs_end_to_end() {
    const Result<int, IoError> wait_status = launch_and_wait(TAVU_RUNNER_PATH);
    // The runner wrote straight to our own streams; only how it ended is judged.
    check(wait_status, "launch single-threaded K7Q5 test runner");
    TAVU_ASSERT(*wait_status == 0, "K7Q5 test runner failed with {}", exit_status_text(*wait_status));
}

// What the runner calls: the test returns nothing, which counts as code 0.
static BodyResult hardware_test_body() {
    generated_compute_exchange_graph_runs_end_to_end();
    return termination_result(0);
}

// Ignored by default: the test needs a physical K7Q5 to itself.
constexpr StaticTestCase hardware_test{
    .descriptor =
        {
            .name = "generated_compute_exchange_graph_runs_end_to_end",
            .ignore = true,
            .ignore_message = "requires exclusive access to a physical K7Q5",
            .source_file = "crates/tavu-runtime/tests/hardware_e2e.cpp",
            .start_line = 5,
            .start_col = 4,
            .end_line = 5,
            .end_col = 52,
            .should_panic = StaticTestDescriptor::ShouldPanic::No,
            .expected_message = {},
            .compile_fail = false,
            .no_run = false,
            .kind = TestKind::Integration,
        },
    .body = TestFunction{hardware_test_body},
};

constexpr const StaticTestCase* test_table[] = {&hardware_test};

}  // namespace tavu::test

int main() { tavu::test::run_static_tests(tavu::test::test_table, std::size(tavu::test::test_table)); }
