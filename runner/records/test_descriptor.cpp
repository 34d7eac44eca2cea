/*
 * Interprets what a test expects of its body and pads its name for aligned output.
 */
#include "records/test_descriptor.hpp"

namespace tavu::test {

bool is_expected_exception(const ExpectedException& expectation, const std::exception_ptr& exception) {
    if (expectation.is_expected == nullptr || !exception) return false;
    try {
        // Rethrowing makes this the exception being handled, which the callback needs because it
        // takes no argument; the catch-all lets it judge any type.
        std::rethrow_exception(exception);
    } catch (...) {
        return expectation.is_expected();
    }
}

bool requires_panic(const PanicExpectation& expectation) { return !std::holds_alternative<NotExpected>(expectation); }

std::string pad_test_name(const TestDescriptor& descriptor, std::size_t width, NamePad pad) {
    std::string name = descriptor.name;
    if (pad == NamePad::PadRight && name.size() < width) name.append(width - name.size(), ' ');
    return name;
}

}  // namespace tavu::test
