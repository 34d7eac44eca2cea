// The report written when a panic is raised: header, then a one-time note or a backtrace.
#pragma once

#include <string_view>

#include "records/panic_payload.hpp"
#include "records/source_location.hpp"

namespace tavu::test {

// Whether and how a panic report shows a backtrace: unset or "0" none, "full" every frame, anything
// else the frames of the test's own code.
inline constexpr const char* ENV_BACKTRACE = "TAVU_BACKTRACE";

struct PanicInfo {
    const PanicPayload& payload;
    SourceLocation location;
    bool can_unwind = true;
    bool suppress_backtrace = false;
};

// The message a report shows for `payload`: its text, or a fixed placeholder for other values.
std::string_view panic_message(const PanicPayload& payload);

// Writes the report for a panic on the calling thread, to its capture target or standard error.
void write_panic_report(const PanicInfo& info);

}  // namespace tavu::test
