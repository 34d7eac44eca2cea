// How assertion and check messages show values: show_value(x) is the one printer behind them all.
//
// Integers in decimal; bool as true/false; characters and strings quoted, with control and
// invisible characters escaped ("a\r", "\u{200b}"); floating-point numbers in the shortest text that
// reads back as the same value (0.30000000000000004); pointers in hexadecimal or nullptr (character
// pointers as strings); enums by their underlying value, after their name when the type can be
// printed; std::optional, std::variant, pairs, tuples and ranges element by element; anything with
// operator<< through it; anything else as its size and first bytes in hexadecimal. Long values are
// shortened, and say so: "xxxx"... (5000 bytes), [1, 2, ...] (1000 elements).
//
// To choose how a type of your own is shown, give it an operator<<, or specialise ValuePrinter:
//
//   template <>
//   struct tavu::test::ValuePrinter<Point> {
//       std::string operator()(const Point& p) const { return tavu::test::format("({}, {})", p.x, p.y); }
//   };
//
// The printer names none of the standard library's types: it knows them by their shape (an optional
// has has_value() and operator*, a variant index() and valueless_by_exception(), a range begin() and
// end()) and reaches their free functions (get, visit, begin) through the argument's own namespace,
// so that a file pays only for the headers of the types it uses itself. The text is built out of line.
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/format.hpp"
#include "base/text_ref.hpp"

namespace tavu::test {

// Specialise with `std::string operator()(const T&) const` to show T your way.
template <class T>
struct ValuePrinter {};

namespace detail {

// Elements of a range shown before it is cut: enough to see a pattern, few enough for a line or two.
inline constexpr std::size_t MAX_SHOWN_ELEMENTS = 16;

void append(std::string& out, TextRef text);
void append_signed(std::string& out, long long value);
void append_unsigned(std::string& out, unsigned long long value);
void append_character(std::string& out, char32_t code_point);
void append_byte_character(std::string& out, char byte);
// A text, quoted and escaped, cut when it is long.
void append_text(std::string& out, TextRef text);
void append_floating(std::string& out, float value);
void append_floating(std::string& out, double value);
void append_floating(std::string& out, long double value);
void append_address(std::string& out, const void* address);
void append_bytes(std::string& out, const unsigned char* bytes, std::size_t size);
// "... (N elements)" and the like, after a value shown only in part.
void append_cut_marker(std::string& out, std::size_t count, const char* unit);
// The value as a stream shows it, in the classic locale.
void append_streamed(std::string& out, FormatArg value);
// An enum's name as it streams, with its number after it when the two differ ("Low (3)").
void append_streamed_enum(std::string& out, FormatArg value, long long number);
void append_streamed_enum(std::string& out, FormatArg value, unsigned long long number);

// The value printed by `print`, cut at a character boundary with a marker when it is too long.
std::string shown(const void* value, void (*print)(std::string& out, const void* value));

template <class T>
concept has_value_printer = requires(const ValuePrinter<T>& printer, const T& value) {
    printer(value);
};

template <class T>
inline constexpr bool is_character =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <class T>
inline constexpr bool is_char_pointer_or_array =
    std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char> ||
    std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char8_t>;

// Strings, string views, character pointers and character arrays (string literals).
template <class T>
concept text = (is_char_pointer_or_array<T> && (std::is_pointer_v<T> || std::is_array_v<T>)) || char_text<T> ||
               requires(const T& value) {
    typename T::traits_type;
    requires std::is_same_v<decltype(value.data()), const char8_t*>;
    value.size();
};

template <class T>
TextRef text_of(const T& value) {
    if constexpr (std::is_pointer_v<T> || std::is_array_v<T>) {
        return TextRef(reinterpret_cast<const char*>(static_cast<std::decay_t<const T&>>(value)));
    } else {
        return TextRef(reinterpret_cast<const char*>(value.data()), value.size());
    }
}

template <class T>
concept smart_pointer = requires(const T& value) {
    typename T::element_type;
    requires std::is_pointer_v<decltype(value.get())>;
};

// An expected holds an error where an optional holds nothing.
template <class T>
concept holds_error = requires(const T& value) {
    value.error();
};

template <class T>
concept optional_like = !holds_error<T> && requires(const T& value) {
    typename T::value_type;
    value.has_value();
    *value;
};

template <class T>
concept variant_like = requires(const T& value) {
    value.index();
    value.valueless_by_exception();
};

template <class T>
concept pair_like = requires(const T& value) {
    typename T::first_type;
    typename T::second_type;
    value.first;
    value.second;
};

// A class template's arguments, for tuples: std::tuple<A, B> holds an A and a B.
template <class T>
struct TemplateArguments {
    static constexpr std::size_t count = 0;
    static constexpr bool is_template = false;
};
template <template <class...> class Template, class... Arguments>
struct TemplateArguments<Template<Arguments...>> {
    static constexpr std::size_t count = sizeof...(Arguments);
    static constexpr bool is_template = true;
};

template <class T>
concept tuple_like = TemplateArguments<T>::is_template && TemplateArguments<T>::count >
0 && requires(const T& value) { get<0>(value); };

// The compiler's name for T, in a constant expression: "... [with T = std::monostate]" (GCC) or
// "... [T = std::monostate]" (clang).
template <class T>
constexpr const char* type_probe() {
    return __PRETTY_FUNCTION__;
}
constexpr bool probe_names(const char* probe, const char* name) {
    std::size_t probe_size = 0;
    std::size_t name_size = 0;
    while (probe[probe_size] != '\0') ++probe_size;
    while (name[name_size] != '\0') ++name_size;
    if (probe_size < name_size + 2 || probe[probe_size - 1] != ']') return false;
    const std::size_t at = probe_size - 1 - name_size;
    for (std::size_t i = 0; i < name_size; ++i) {
        if (probe[at + i] != name[i]) return false;
    }
    return probe[at - 1] == ' ';
}
// std::monostate: no shape tells it from any other empty type, its name does.
template <class T>
inline constexpr bool is_monostate = std::is_empty_v<T> && (probe_names(type_probe<T>(), "std::monostate") ||
                                                            probe_names(type_probe<T>(), "std::__1::monostate"));

template <class T>
concept member_range = requires(const T& range) {
    range.begin();
    range.end();
};
template <class T>
concept free_range = requires(const T& range) {
    begin(range);
    end(range);
};

template <class T>
auto begin_of(const T& range) {
    if constexpr (std::is_array_v<T>) {
        return range + 0;
    } else if constexpr (member_range<T>) {
        return range.begin();
    } else {
        return begin(range);
    }
}
template <class T>
auto end_of(const T& range) {
    if constexpr (std::is_array_v<T>) {
        return range + std::extent_v<T>;
    } else if constexpr (member_range<T>) {
        return range.end();
    } else {
        return end(range);
    }
}

template <class T>
concept range_like = std::is_array_v<T> ||((member_range<T> || free_range<T>)&&requires(const T& range) {
    begin_of(range) != end_of(range);
    *begin_of(range);
});

// The end of a range that never ends (std::unreachable_sentinel): an empty type that no iterator ever
// equals, whatever iterator it is compared with.
template <class Sentinel, class Iterator>
concept unbounded = !std::is_same_v<Sentinel, Iterator> && std::is_empty_v<Sentinel> && requires {
    typename std::bool_constant<(Sentinel{} == 0)>;
    requires !(Sentinel{} == 0);
};

template <class T>
void print_value(std::string& out, const T& value);

template <class T>
void print_erased(std::string& out, const void* value) {
    if constexpr (std::is_volatile_v<T>) {
        const std::remove_cv_t<T> read = *static_cast<const T*>(value);  // a volatile value is read once, then shown
        print_value(out, read);
    } else {
        print_value(out, *static_cast<const T*>(value));
    }
}

// The address print_erased<T> is handed: a volatile operand's too.
template <class T>
const void* erased_address(const T& value) {
    return const_cast<const void*>(static_cast<const volatile void*>(&value));
}

template <class T>
auto enum_number(T value) {
    return static_cast<std::underlying_type_t<T>>(value);
}

template <class Number>
void append_integer(std::string& out, Number number) {
    if constexpr (std::is_signed_v<Number>) {
        append_signed(out, number);
    } else {
        append_unsigned(out, number);
    }
}

// Elements I and after of a tuple of N, each after a comma but the first.
template <std::size_t I, std::size_t N, class Tuple>
void print_elements(std::string& out, const Tuple& tuple) {
    if constexpr (I < N) {
        if (I > 0) append(out, ", ");
        print_value(out, get<I>(tuple));
        print_elements<I + 1, N>(out, tuple);
    }
}

template <class Range>
void print_range(std::string& out, const Range& range) {
    append(out, "[");
    std::size_t shown = 0;
    auto it = begin_of(range);
    const auto end = end_of(range);
    for (; it != end && shown < MAX_SHOWN_ELEMENTS; ++it, ++shown) {
        if (shown > 0) append(out, ", ");
        print_value(out, *it);
    }
    if (it == end) {
        append(out, "]");
        return;
    }
    append(out, shown > 0 ? ", ...]" : "...]");
    if constexpr (std::is_array_v<Range>) {
        append_cut_marker(out, std::extent_v<Range>, "elements");
    } else if constexpr (requires { range.size(); }) {
        append_cut_marker(out, static_cast<std::size_t>(range.size()), "elements");
    } else if constexpr (!unbounded<std::remove_cv_t<decltype(end)>, decltype(it)>) {
        std::size_t count = shown;
        for (; it != end; ++it) ++count;
        append_cut_marker(out, count, "elements");
    }
}

template <class T>
void print_value(std::string& out, const T& value) {
    if constexpr (has_value_printer<T>) {
        append(out, ValuePrinter<T>{}(value));
        if constexpr (std::is_enum_v<T>) {
            append(out, " (");
            append_integer(out, +enum_number(value));
            append(out, ")");
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        append(out, value ? "true" : "false");
    } else if constexpr (std::is_same_v<T, char>) {
        append_byte_character(out, value);
    } else if constexpr (is_character<T>) {
        append_character(out, static_cast<char32_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        append_integer(out, +value);  // + shows signed and unsigned char as numbers
    } else if constexpr (std::is_floating_point_v<T>) {
        append_floating(out, value);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (streamable<T>) {
            using Number =
                std::conditional_t<std::is_signed_v<std::underlying_type_t<T>>, long long, unsigned long long>;
            append_streamed_enum(out, format_arg(value), static_cast<Number>(enum_number(value)));
        } else {
            append_integer(out, +enum_number(value));
        }
    } else if constexpr (std::is_null_pointer_v<T>) {
        append(out, "nullptr");
    } else if constexpr (text<T>) {
        if constexpr (std::is_pointer_v<T>) {
            if (value == nullptr) {
                append(out, "nullptr");
                return;
            }
        }
        append_text(out, text_of(value));
    } else if constexpr (std::is_pointer_v<T>) {
        if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
            append_address(out, reinterpret_cast<const void*>(value));
        } else {
            append_address(out, const_cast<const void*>(static_cast<const volatile void*>(value)));
        }
    } else if constexpr (optional_like<T>) {
        if (!value.has_value()) {
            append(out, "nullopt");
            return;
        }
        append(out, "optional(");
        print_value(out, *value);
        append(out, ")");
    } else if constexpr (variant_like<T>) {
        if (value.valueless_by_exception()) {
            append(out, "valueless variant");
            return;
        }
        append(out, "variant(");
        append_unsigned(out, value.index());
        append(out, ": ");
        visit([&out](const auto& alternative) { print_value(out, alternative); }, value);
        append(out, ")");
    } else if constexpr (is_monostate<T>) {
        append(out, "monostate");
    } else if constexpr (pair_like<T>) {
        append(out, "(");
        print_value(out, value.first);
        append(out, ", ");
        print_value(out, value.second);
        append(out, ")");
    } else if constexpr (tuple_like<T>) {
        append(out, "(");
        print_elements<0, TemplateArguments<T>::count>(out, value);
        append(out, ")");
    } else if constexpr (smart_pointer<T>) {
        append_streamed(out, format_arg(value.get()));  // as its operator<< shows it
    } else if constexpr (streamable<T>) {
        append_streamed(out, format_arg(value));
    } else if constexpr (range_like<T>) {
        print_range(out, value);
    } else {
        append_bytes(out, reinterpret_cast<const unsigned char*>(__builtin_addressof(value)), sizeof(T));
    }
}

}  // namespace detail

// `value` as messages show it (see the file comment).
template <class T>
detail::String<T> show_value(const T& value) {
    return detail::shown(detail::erased_address(value), &detail::print_erased<T>);
}

}  // namespace tavu::test
