// Durations to and from a clock's spans: apart from duration.hpp, so the records a test file
// includes do not bring <chrono>.
#pragma once

#include <chrono>

#include "records/duration.hpp"

namespace tavu::test {

template <class Rep, class Period>
Duration duration_of(std::chrono::duration<Rep, Period> span) {
    return Duration::from_signed_nanos(std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
}

std::chrono::nanoseconds as_chrono(Duration duration);  // saturates past the 292 years it can hold

}  // namespace tavu::test
