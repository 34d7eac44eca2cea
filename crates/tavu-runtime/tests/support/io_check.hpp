// Turning a failed I/O step of a test into a panic at the test's own line.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "tavu/base/result.hpp"
#include "tavu/process/panic.hpp"
#include "tavu/records/io_error.hpp"

namespace tavu::test {

// Panics with "{context}: {error}" when `result` holds an error. The panic is located at the
// call's opening parenthesis.
template <class T>
void check(const Result<T, IoError>& result, std::string_view context,
           std::source_location location = std::source_location::current()) {
    if (result) return;
    panic(std::string(context) + ": " + io_error_text(result.error()), location);
}

}  // namespace tavu::test
