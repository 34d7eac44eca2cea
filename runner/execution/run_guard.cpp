#include "execution/run_guard.hpp"

#include <unistd.h>

#include <utility>

namespace tavu::test {

void RunGuard::test_started() {
    if (at_first_start_) std::exchange(at_first_start_, nullptr)();
    if (start_wake_fd_ < 0) return;
    // A full pipe already holds a wake-up.
    (void)!::write(start_wake_fd_, "s", 1);
    start_wake_fd_ = -1;
}

}  // namespace tavu::test
