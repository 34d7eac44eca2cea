// A suite with a test that never ends, as a test waiting for hardware that never answers does.
// Under `bazel test` the run ends itself a little before Bazel's time-out (TEST_TIMEOUT), so that
// test.xml names the test that hung rather than the whole program.
#include <unistd.h>

#include <tavu/test.hpp>

namespace hangs {

TAVU_TEST(finishes) { TAVU_ASSERT(1 + 1 == 2, "arithmetic broke"); }

TAVU_TEST(waits_for_ever) {
    for (;;) ::pause();
}

}  // namespace hangs
