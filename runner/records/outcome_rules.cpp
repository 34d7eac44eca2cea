/*
 * Decides a test's outcome in two stages. First the descriptor's panic expectation is matched
 * against how the body ended, where a null payload means that it ended without a panic or an
 * escaped exception. Then, only for a pass, the execution time may turn the result into a
 * time-limit failure. The exception record is consulted only when the expectation names an
 * exception type; the other expectations look at the payload alone.
 */
#include "records/outcome_rules.hpp"

#include <string>

#include "base/overloaded.hpp"
#include "records/duration.hpp"
#include "records/panic_payload.hpp"
#include "records/quoted_text.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "records/time_limits.hpp"

namespace tavu::test {
namespace {

// The location is left out when the descriptor has no source file, as line and column would mean
// nothing without it.
std::string did_not_panic_text(const TestDescriptor& descriptor) {
    std::string text = "test did not panic as expected";
    if (!descriptor.source_file.empty()) {
        text += " at " + descriptor.source_file + ":" + std::to_string(descriptor.start_line) + ":" +
                std::to_string(descriptor.start_col);
    }
    return text;
}

// The panic happened as required; whether its payload carries the expected substring decides.
TestOutcome check_panic_message(const PanicPayload& payload, const std::string& expected) {
    return std::visit(Overloaded{
                          [&](const std::string& text) -> TestOutcome {
                              // A plain, case-sensitive substring search: an empty expected text
                              // is found in any message and so passes.
                              if (text.find(expected) != std::string::npos) return outcome::Passed{};
                              return outcome::FailedWithMessage{
                                  "panic did not contain expected string\n      panic message: " + quoted_text(text) +
                                  "\n expected substring: " + quoted_text(expected)};
                          },
                          [&](const OpaquePayload& opaque) -> TestOutcome {
                              // A payload that is not text cannot contain the substring, so it
                              // fails even though the panic did happen; the type name tells the
                              // reader what was carried instead.
                              return outcome::FailedWithMessage{
                                  "expected panic with string value,\n found non-string value: `" + opaque.type_name +
                                  "`\n     expected substring: " + quoted_text(expected)};
                          },
                      },
                      payload);
}

// The body did throw or panic; whether it was an exception of the expected type decides, then the text.
TestOutcome check_exception(const PanicPayload& payload, const ThrownException* thrown,
                            const ExpectedException& expectation) {
    // A null record means the body panicked rather than threw, so a panic never satisfies an
    // expected exception type, whatever its text says.
    if (thrown != nullptr && is_expected_exception(expectation, thrown->exception)) {
        if (!expectation.text) return outcome::Passed{};
        // The type already matches, so only the text is left to check. A payload without text
        // fails there.
        return check_panic_message(payload, *expectation.text);
    }
    std::string found = thrown != nullptr ? "an exception of type `" + thrown->type_name + "`" : "a panic";
    // The text is added only when the payload has one; an opaque payload leaves just the type name
    // or "a panic".
    if (const auto* text = std::get_if<std::string>(&payload)) found += ": " + quoted_text(*text);
    return outcome::FailedWithMessage{"expected an exception of type `" + expectation.type_name + "`,\n found " +
                                      found};
}

// Each expectation tests the payload for null before anything dereferences it, and the three that
// require a panic share the same failure text when none came.
TestOutcome first_result(const TestDescriptor& descriptor, const PanicPayload* payload, const ThrownException* thrown) {
    return std::visit(Overloaded{
                          [&](const NotExpected&) -> TestOutcome {
                              if (payload == nullptr) return outcome::Passed{};
                              // An escaped exception fails the test like a panic does, since both
                              // arrive as a payload.
                              return outcome::Failed{};
                          },
                          [&](const Expected&) -> TestOutcome {
                              if (payload == nullptr) return outcome::FailedWithMessage{did_not_panic_text(descriptor)};
                              return outcome::Passed{};
                          },
                          [&](const ExpectedWithMessage& expectation) -> TestOutcome {
                              if (payload == nullptr) return outcome::FailedWithMessage{did_not_panic_text(descriptor)};
                              return check_panic_message(*payload, expectation.text);
                          },
                          [&](const ExpectedException& expectation) -> TestOutcome {
                              if (payload == nullptr) return outcome::FailedWithMessage{did_not_panic_text(descriptor)};
                              return check_exception(*payload, thrown, expectation);
                          },
                      },
                      descriptor.panic_expectation);
}

}  // namespace

TestOutcome decide_outcome(const TestDescriptor& descriptor, const PanicPayload* payload,
                           const std::optional<TimeReporting>& time_reporting, const std::optional<ExecTime>& exec_time,
                           const ThrownException* thrown) {
    TestOutcome result = first_result(descriptor, payload, thrown);
    // Time only ever turns a pass into a failure, never the other way round.
    if (!std::holds_alternative<outcome::Passed>(result)) return result;
    // The limit applies only when time reporting is configured, asks for failure on excess and a
    // time was measured. Without any one of these the pass stands, however long the test ran.
    if (time_reporting && time_reporting->fail_on_excess && exec_time &&
        at_critical_level(exec_time->duration, limits_for(descriptor.kind, *time_reporting))) {
        return outcome::TimeLimitExceeded{};
    }
    return result;
}

}  // namespace tavu::test
