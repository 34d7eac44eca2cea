// What a panic carries, and what an escaped exception leaves behind.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <variant>

namespace tavu::test {

// A panic's payload that is not text: its value, a stable rendering of its type, and the type itself.
struct OpaquePayload {
    std::string type_name;
    std::shared_ptr<const void> value;
    const std::type_info* type = nullptr;
};
// What a panic carries: a text (owned or constant) or a value of any other type.
using PanicPayload = std::variant<std::string, OpaquePayload>;

// The payload's value when it is a T, as std::any_cast would give it; null otherwise.
template <class T>
const T* opaque_value(const OpaquePayload& payload) {
    if (payload.type == nullptr || *payload.type != typeid(T)) return nullptr;
    return static_cast<const T*>(payload.value.get());
}

// An exception that escaped a body without being a panic (its payload is the text of what(), or the
// exception itself when it has none); kept for expectations that name an exception type.
struct ThrownException {
    std::string type_name;
    std::exception_ptr exception;
};

}  // namespace tavu::test
