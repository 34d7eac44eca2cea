// Started again by the tests with the side flag, this program is the fresh copy that runs a scenario.
#include <gtest/gtest.h>

#include "fresh_process.hpp"
#include "test_scenarios.hpp"

int main(int argc, char** argv) {
    using namespace tavu::test::bench;
    if (argc == 3 && argv[1] == SIDE_FLAG) return run_side_here(argv[2], TEST_SCENARIOS);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
