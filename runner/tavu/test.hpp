// Everything a test file and its main() need: declaring tests, tables of cases, fixtures and
// benchmarks, panics, assertions and checks, threads that carry failures, the benchmark context,
// and running the registered tests. It includes next to nothing of the standard library (what each
// part needs is built once, in the library), so a test file pays little more than its own code.
// Beside it: <tavu/test_thread.hpp> (a TestThread's id and stop token) and <tavu/test_cases.hpp>
// (tests built by hand from the runner's records).
#pragma once

#include "authoring/assertions.hpp"
#include "authoring/checks.hpp"
#include "authoring/declare.hpp"
#include "authoring/fixture.hpp"
#include "authoring/registry.hpp"
#include "authoring/tables.hpp"
#include "authoring/test_thread.hpp"
#include "authoring/value_printer.hpp"
#include "console/run_tests.hpp"
#include "execution/bench_context.hpp"
#include "failure/panic.hpp"
