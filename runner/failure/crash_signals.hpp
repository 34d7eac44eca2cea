// The one handler of the crash signals (segmentation fault, bus error, floating-point trap, illegal
// instruction, abort): a fault in a stack's guard area is reported as a stack overflow, any other
// crash with the running tests and their output; then the signal takes its usual course.
#pragma once

namespace tavu::test {

// Stack overflow detection alone: the handler for segmentation faults and bus errors. Once.
void install_stack_overflow_handler();
// The handler for every crash signal, with stack overflow detection. Once.
void install_crash_reports();

}  // namespace tavu::test
