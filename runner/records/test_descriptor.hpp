// What a test is, apart from its body: its name, where it is declared, and what it expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "records/test_kind.hpp"

namespace tavu::test {

enum class NamePad { Unpadded, PadRight };

struct NotExpected {
    bool operator==(const NotExpected&) const = default;
};
struct Expected {
    bool operator==(const Expected&) const = default;
};
struct ExpectedWithMessage {
    std::string text;
    bool operator==(const ExpectedWithMessage&) const = default;
};
// The body must throw an exception of a given type (or one derived from it), with `text` in its
// message when one is given. Reports word it like Expected: an escaped exception is a panic.
struct ExpectedException {
    std::string type_name;  // for messages
    // Called inside a handler: whether the exception being handled is of the type, as a handler for
    // the type would say.
    bool (*is_expected)() = nullptr;
    std::optional<std::string> text;
    bool operator==(const ExpectedException&) const = default;
};
// Whether `exception` is of the type `expectation` names.
bool is_expected_exception(const ExpectedException& expectation, const std::exception_ptr& exception);
// Whether the body must panic, and with which substring or exception type.
using PanicExpectation = std::variant<NotExpected, Expected, ExpectedWithMessage, ExpectedException>;
bool requires_panic(const PanicExpectation& expectation);

struct TestDescriptor {
    std::string name;
    NamePad name_pad = NamePad::Unpadded;
    bool ignore = false;
    std::optional<std::string> ignore_message;
    std::string source_file;
    std::uint64_t start_line = 0;
    std::uint64_t start_col = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_col = 0;
    PanicExpectation panic_expectation = NotExpected{};
    bool compile_fail = false;
    bool no_run = false;
    TestKind kind = TestKind::Unclassified;
    bool operator==(const TestDescriptor&) const = default;
};

// The name, padded with spaces to `width` bytes when `pad` is PadRight; never shortened.
std::string pad_test_name(const TestDescriptor& descriptor, std::size_t width, NamePad pad);

}  // namespace tavu::test
