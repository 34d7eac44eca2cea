// What the hardware test's source needs: launching the runner, judging how it ended, panics, and the
// test runner's entry for the suite's table.
#pragma once

#include <iterator>

#include "base/result.hpp"
#include "console/run_main.hpp"
#include "crates/tavu-runtime/tests/support/io_check.hpp"
#include "crates/tavu-runtime/tests/support/runner_launch.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "records/exit_status_text.hpp"
#include "records/io_error.hpp"
