/*
 * Turns failed checks into a line of test output plus a recorded failure, and lets the test
 * continue. Each record function builds its message and converts the standard source location,
 * then hands both to fail_check, which looks up the calling thread's test. From there
 * fail_check_of does the writing and counting for that test.
 */
#include "authoring/checks.hpp"

#include <string>
#include <utility>

#include "capture/test_context.hpp"
#include "failure/panic_boundary.hpp"
#include "records/source_location.hpp"

namespace tavu::test::detail {
namespace {

// Outside any test there is nothing to count the check, so it panics instead.
void fail_check(std::string message, SourceLocation site) {
    TestContext* const context = current_test_context_pointer();
    // The code below dereferences the context, so this branch relies on the panic not returning.
    if (context == nullptr) panic_with_payload(PanicPayload{std::in_place_index<0>, std::move(message)}, site);
    fail_check_of(*context, std::move(message), site);
}

}  // namespace

void fail_check_of(TestContext& test, std::string message, SourceLocation site) {
    // Compilers' diagnostics look the same, so terminals and editors take the site as a link.
    test.write_output(std::string(site.file) + ":" + std::to_string(site.line) + ":" + std::to_string(site.column) +
                      ": " + message + "\n");
    // This has to come after the write: it moves the message away, and the output line above still
    // needs the text.
    test.record_failed_check(std::move(message), site);
}

void record_check(const std::source_location& site, const char* condition) {
    fail_check(std::string("check failed: ") + condition, SourceLocation::from(site));
}

void record_formatted_check(const std::source_location& site, const FormatArgs& message) {
    fail_check(format_text(message), SourceLocation::from(site));
}

void record_compare(const std::source_location& site, Comparison comparison, Operand a, Operand b,
                    const FormatArgs* context) {
    // FailureKind::Check is what sets this apart for the shared message builder; a null context
    // means the check was given no message of its own.
    fail_check(compare_message(FailureKind::Check, comparison, a, b, context), SourceLocation::from(site));
}

void record_near(const std::source_location& site, const NearOperands& operands, const FormatArgs* context) {
    fail_check(near_message(FailureKind::Check, operands, context), SourceLocation::from(site));
}

void record_throw(const std::source_location& site, const char* statement, const char* exception, TextRef expected_text,
                  ThrowObservation thrown, const FormatArgs* context) {
    fail_check(throw_message(FailureKind::Check, statement, exception, expected_text, thrown, context),
               SourceLocation::from(site));
}

}  // namespace tavu::test::detail
