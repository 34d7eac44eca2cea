// Everything a test file and its main() need: declaring tests, tables of cases, fixtures and
// benchmarks, panics, assertions and checks, threads that carry failures, the benchmark context,
// and running the registered tests.
#pragma once

#include "tavu/authoring/assertions.hpp"
#include "tavu/authoring/checks.hpp"
#include "tavu/authoring/declare.hpp"
#include "tavu/authoring/fixture.hpp"
#include "tavu/authoring/registry.hpp"
#include "tavu/authoring/tables.hpp"
#include "tavu/authoring/test_thread.hpp"
#include "tavu/authoring/value_printer.hpp"
#include "tavu/console/run_main.hpp"
#include "tavu/execution/bench_context.hpp"
#include "tavu/process/panic.hpp"
