// Readable C++ names for the symbols and types the runner shows (panic payloads, backtraces).
#pragma once

#include <string>

namespace tavu::test {

// The demangled form of a mangled name ("std::vector<int>" for a type, a signature for a function);
// the name itself when it does not demangle, and empty for null.
std::string demangle(const char* mangled);

}  // namespace tavu::test
