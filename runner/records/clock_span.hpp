// A span a clock measured, as a Duration: apart from duration.hpp, so the records a test file
// includes do not bring <chrono>.
#pragma once

#include <chrono>

#include "records/duration.hpp"

namespace tavu::test {

template <class Rep, class Period>
Duration duration_of(std::chrono::duration<Rep, Period> span) {
    return Duration::from_signed_nanos(std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
}

}  // namespace tavu::test
