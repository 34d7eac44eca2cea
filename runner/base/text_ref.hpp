// A text passed by reference without naming a string type: a C string, a string literal, or anything
// shaped like the standard library's strings (std::string, std::string_view). Headers that every test
// file includes take texts this way, so that they need neither <string> nor <string_view>.
#pragma once

#include <cstddef>
#include <type_traits>

namespace tavu::test {

// A string or string view of chars: a traits type, contiguous chars at data() and a size().
template <class T>
concept char_text = requires(const T& text) {
    typename T::traits_type;
    requires std::is_same_v<decltype(text.data()), const char*>;
    text.size();
};

struct TextRef {
    const char* data = nullptr;  // null: no text at all, as distinct from an empty one
    std::size_t size = 0;

    constexpr TextRef() = default;
    constexpr TextRef(const char* text) : data(text), size(text == nullptr ? 0 : __builtin_strlen(text)) {}
    constexpr TextRef(const char* text, std::size_t length) : data(text), size(length) {}
    template <char_text T>
    constexpr TextRef(const T& text) : data(text.data()), size(text.size()) {}

    constexpr bool present() const { return data != nullptr; }
};

}  // namespace tavu::test
