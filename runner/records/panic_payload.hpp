// What a panic carries, and what an escaped exception leaves behind.
#pragma once

#include <any>
#include <exception>
#include <string>
#include <variant>

namespace tavu::test {

// A panic's payload that is not text: its value and a stable rendering of its type.
struct OpaquePayload {
    std::string type_name;
    std::any value;
};
// What a panic carries: a text (owned or constant) or a value of any other type.
using PanicPayload = std::variant<std::string, OpaquePayload>;

// An exception that escaped a body without being a panic (its payload is the text of what(), or the
// exception itself when it has none); kept for expectations that name an exception type.
struct ThrownException {
    std::string type_name;
    std::exception_ptr exception;
};

}  // namespace tavu::test
