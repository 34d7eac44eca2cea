// What varies between two runs of a program, masked so that whole outputs can be compared.
#pragma once

#include <string>

#include "runner/tests/support/program_run.hpp"

namespace tavu::test::testing {

// Masks what varies between runs: thread ids in panic reports and "has overflowed" lines, run and
// test times in every report format.
std::string mask_variable_parts(std::string text);

// Everything observable of one run, as golden files hold it: how it ended, then its standard
// output and standard error with the variable parts masked.
std::string observed_run(const ProgramRun& run);

}  // namespace tavu::test::testing
