// Turning a failed I/O step of a test into a panic at the test's own line.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "records/io_error.hpp"

namespace tavu::test {

// Panics with "{context}: {error}" when `result` holds an error. The panic is located at the
// call's opening parenthesis (an object, like panic, for that).
struct CheckIo {
    template <class T>
    void operator()(const Result<T, IoError>& result, std::string_view context,
                    std::source_location location = std::source_location::current()) const {
        if (result) return;
        panic(std::string(context) + ": " + io_error_text(result.error()), location);
    }
};
inline constexpr CheckIo check{};

}  // namespace tavu::test
