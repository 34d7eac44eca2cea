#include "execution/run_guard.hpp"

#include <unistd.h>

namespace tavu::test {

void RunGuard::test_started() {
    if (start_wake_fd_ < 0) return;
    // A full pipe already holds a wake-up.
    (void)!::write(start_wake_fd_, "s", 1);
    start_wake_fd_ = -1;
}

}  // namespace tavu::test
