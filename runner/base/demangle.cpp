/*
 * Turns a mangled symbol or type name into readable C++ through the C++ ABI's demangler, keeping
 * the input when that fails.
 */
#include "base/demangle.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tavu::test {

std::string demangle(const char* mangled) {
    if (mangled == nullptr) return {};
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it.
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                               &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

}  // namespace tavu::test
