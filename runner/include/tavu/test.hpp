// Everything a test file and its main() need: declaring tests and benchmarks, panics and
// assertions, the benchmark context, and running the declared tests.
#pragma once

#include "tavu/authoring/declare.hpp"
#include "tavu/console/run_main.hpp"
#include "tavu/execution/bench_context.hpp"
#include "tavu/process/panic.hpp"
