#include "authoring/checks.hpp"

#include <utility>

namespace tavu::test::detail {

void fail_check(std::string message, SourceLocation site) {
    TestContext* const context = current_test_context_pointer();
    if (context == nullptr) panic_with_payload(PanicPayload{std::in_place_index<0>, std::move(message)}, site);
    fail_check_of(*context, std::move(message), site);
}

void fail_check_of(TestContext& test, std::string message, SourceLocation site) {
    // Compilers' diagnostics look the same, so terminals and editors take the site as a link.
    test.write_output(std::string(site.file) + ":" + std::to_string(site.line) + ":" + std::to_string(site.column) +
                      ": " + message + "\n");
    test.record_failed_check(std::move(message), site);
}

}  // namespace tavu::test::detail
