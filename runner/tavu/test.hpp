// Everything a test file and its main() need: declaring tests, tables of cases, fixtures and
// benchmarks, panics, assertions and checks, threads that carry failures, the benchmark context,
// and running the registered tests.
#pragma once

#include "authoring/assertions.hpp"
#include "authoring/checks.hpp"
#include "authoring/declare.hpp"
#include "authoring/fixture.hpp"
#include "authoring/registry.hpp"
#include "authoring/tables.hpp"
#include "authoring/test_thread.hpp"
#include "authoring/value_printer.hpp"
#include "console/run_main.hpp"
#include "execution/bench_context.hpp"
#include "failure/panic.hpp"
