// Messages with "{}" placeholders, filled in order with each value as a std::ostream shows it:
// format("{} of {}", 1, 2). The values travel as addresses with a function that streams them, and the
// stream lives in the library, so a file that formats needs no stream header: its own types are
// streamed through their operator<< (which takes a std::ostream& it never needs to see whole), the
// fundamental types by functions compiled once.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <type_traits>

#include "base/text_ref.hpp"

namespace tavu::test {
namespace detail {

// What an std::ostream shows for each type its own operator<< takes. Overload resolution picks among
// them as it would among the stream's (an enum goes as its promoted integer, a pointer to an object
// as const void*, a function pointer as bool), and the chosen one streams the value as it came.
void stream_value(std::ostream& out, bool value);
void stream_value(std::ostream& out, char value);
void stream_value(std::ostream& out, signed char value);
void stream_value(std::ostream& out, unsigned char value);
void stream_value(std::ostream& out, short value);
void stream_value(std::ostream& out, unsigned short value);
void stream_value(std::ostream& out, int value);
void stream_value(std::ostream& out, unsigned int value);
void stream_value(std::ostream& out, long value);
void stream_value(std::ostream& out, unsigned long value);
void stream_value(std::ostream& out, long long value);
void stream_value(std::ostream& out, unsigned long long value);
void stream_value(std::ostream& out, float value);
void stream_value(std::ostream& out, double value);
void stream_value(std::ostream& out, long double value);
void stream_value(std::ostream& out, const char* value);
void stream_value(std::ostream& out, const signed char* value);
void stream_value(std::ostream& out, const unsigned char* value);
void stream_value(std::ostream& out, const void* value);
void stream_value(std::ostream& out, decltype(nullptr) value);
void stream_text(std::ostream& out, TextRef text);

// An operator<< of the type's own (or its namespace's), callable with a stream known only by name.
template <class T>
concept own_streamable = requires(std::ostream& out, const T& value) {
    out << value;
};

template <class T>
concept streamable = char_text<T> || own_streamable<T> || requires(std::ostream& out, const T& value) {
    stream_value(out, value);
};

template <class T>
void write_value(std::ostream& out, const void* address) {
    const T& value = *static_cast<const T*>(address);
    if constexpr (char_text<T>) {
        stream_text(out, value);
    } else if constexpr (own_streamable<T>) {
        out << value;
    } else {
        static_assert(streamable<T>, "a value shown through \"{}\" needs an operator<<");
        stream_value(out, value);
    }
}

// One value to format.
struct FormatArg {
    const void* value;
    void (*write)(std::ostream& out, const void* value);
};

template <class T>
FormatArg format_arg(const T& value) {
    return {&value, &write_value<T>};
}

// The pattern with its placeholders filled (see format).
struct FormatArgs {
    TextRef pattern;
    const FormatArg* args = nullptr;
    std::size_t count = 0;
};

// Builds the text of `message` (a pattern without arguments is taken as it is).
std::string format_text(const FormatArgs& message);

// Calls `use` with the pattern and its arguments, the arguments living as long as the call.
template <class Use, class... Args>
decltype(auto) with_format_args(Use&& use, TextRef pattern, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return use(FormatArgs{pattern});
    } else {
        const FormatArg list[] = {format_arg(args)...};
        return use(FormatArgs{pattern, list, sizeof...(Args)});
    }
}

// Keeps the string type of a template's signature unresolved until the template is used, so that
// only the files that use it need <string>.
template <class String, class...>
struct Later {
    using type = String;
};
template <class... Dependent>
using String = typename Later<std::string, Dependent...>::type;

}  // namespace detail

// "{}" placeholders filled in order with the arguments' stream output: format("{} of {}", 1, 2).
// Numbers read alike whatever global locale a test installed; arguments beyond the placeholders are
// not shown, placeholders beyond the arguments stay as they are.
template <class... Args>
detail::String<Args...> format(TextRef pattern, const Args&... args) {
    // A generic lambda: its string result is only a string where format is used.
    return detail::with_format_args([](const auto& message) { return detail::format_text(message); }, pattern, args...);
}

}  // namespace tavu::test
