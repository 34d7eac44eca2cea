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
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <locale>
#include <memory>
#include <optional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavu::test {

// Specialise with `std::string operator()(const T&) const` to show T your way.
template <class T>
struct ValuePrinter {};

namespace detail {

// Values longer than this are cut, so that one failure cannot flood a report.
inline constexpr std::size_t MAX_SHOWN_VALUE_BYTES = 400;
// Bytes of a string shown before it is cut; long enough for a line of text.
inline constexpr std::size_t MAX_SHOWN_TEXT_BYTES = 160;
// Elements of a range shown before it is cut: enough to see a pattern, few enough for a line or two.
inline constexpr std::size_t MAX_SHOWN_ELEMENTS = 16;
// Bytes shown of a value that has no printer: enough to tell two small objects apart.
inline constexpr std::size_t MAX_DUMPED_BYTES = 16;

template <class T>
concept has_value_printer = requires(const ValuePrinter<T>& printer, const T& value) {
    { printer(value) } -> std::convertible_to<std::string>;
};

template <class T>
concept streamable = requires(std::ostream& out, const T& value) {
    out << value;
};

template <class T>
inline constexpr bool is_character =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

// Strings, string views, character pointers and character arrays (string literals).
template <class T>
inline constexpr bool is_text =
    std::is_convertible_v<const T&, std::string_view> || std::is_convertible_v<const T&, std::u8string_view>;

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
template <class T>
inline constexpr bool is_variant = false;
template <class... T>
inline constexpr bool is_variant<std::variant<T...>> = true;
template <class T>
inline constexpr bool is_pair_or_tuple = false;
template <class A, class B>
inline constexpr bool is_pair_or_tuple<std::pair<A, B>> = true;
template <class... T>
inline constexpr bool is_pair_or_tuple<std::tuple<T...>> = true;

void append_character(std::string& out, char32_t code_point);
void append_byte_character(std::string& out, char byte);
void append_text(std::string& out, std::string_view text);
void append_floating(std::string& out, double value);
void append_floating(std::string& out, float value);
void append_floating(std::string& out, long double value);
void append_address(std::string& out, const void* address);
void append_bytes(std::string& out, const unsigned char* bytes, std::size_t size);
// "... (N elements)" and the like, after a value shown only in part.
void append_cut_marker(std::string& out, std::size_t count, std::string_view unit);
// `text`, cut at a character boundary with a marker when it is longer than MAX_SHOWN_VALUE_BYTES.
std::string shortened(std::string text);

template <class Integer>
void append_integer(std::string& out, Integer value) {
    char digits[48];  // room for any integer type up to 128 bits with its sign
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

template <class T>
void print_value(std::string& out, const T& value);

template <class Tuple>
void print_elements(std::string& out, const Tuple& tuple) {
    out += '(';
    std::apply(
        [&out](const auto&... elements) {
            std::size_t index = 0;
            ((out += index++ == 0 ? "" : ", ", print_value(out, elements)), ...);
        },
        tuple);
    out += ')';
}

template <class Range>
void print_range(std::string& out, const Range& range) {
    out += '[';
    std::size_t shown = 0;
    auto it = std::ranges::begin(range);
    const auto end = std::ranges::end(range);
    for (; it != end && shown < MAX_SHOWN_ELEMENTS; ++it, ++shown) {
        if (shown > 0) out += ", ";
        print_value(out, *it);
    }
    if (it == end) {
        out += ']';
        return;
    }
    out += shown > 0 ? ", ...]" : "...]";
    if constexpr (std::ranges::sized_range<const Range>) {
        append_cut_marker(out, static_cast<std::size_t>(std::ranges::size(range)), "elements");
    } else if constexpr (!std::is_same_v<std::remove_cv_t<decltype(end)>, std::unreachable_sentinel_t>) {
        std::size_t count = shown;
        for (; it != end; ++it) ++count;
        append_cut_marker(out, count, "elements");
    }
}

template <class T>
void print_value(std::string& out, const T& value) {
    if constexpr (has_value_printer<T>) {
        out += std::string(ValuePrinter<T>{}(value));
        if constexpr (std::is_enum_v<T>) {
            out += " (";
            append_integer(out, +static_cast<std::underlying_type_t<T>>(value));
            out += ')';
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, char>) {
        append_byte_character(out, value);
    } else if constexpr (is_character<T>) {
        append_character(out, static_cast<char32_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        append_integer(out, +value);  // + shows signed and unsigned char as numbers
    } else if constexpr (std::is_floating_point_v<T>) {
        append_floating(out, value);
    } else if constexpr (std::is_enum_v<T>) {
        std::string number;
        append_integer(number, +static_cast<std::underlying_type_t<T>>(value));
        if constexpr (streamable<T>) {
            // An unscoped enum streams as its number even without an operator<< of its own.
            std::ostringstream name;
            name.imbue(std::locale::classic());
            name << value;
            if (name.str() != number) {
                out += name.str() + " (" + number + ")";
                return;
            }
        }
        out += number;
    } else if constexpr (std::is_null_pointer_v<T>) {
        out += "nullptr";
    } else if constexpr (is_text<T>) {
        if constexpr (std::is_pointer_v<T>) {
            if (value == nullptr) {
                out += "nullptr";
                return;
            }
        }
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            append_text(out, std::string_view(value));
        } else {
            const std::u8string_view text(value);
            append_text(out, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        }
    } else if constexpr (std::is_pointer_v<T>) {
        if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
            append_address(out, reinterpret_cast<const void*>(value));
        } else {
            append_address(out, const_cast<const void*>(static_cast<const volatile void*>(value)));
        }
    } else if constexpr (is_optional<T>) {
        if (!value) {
            out += "nullopt";
            return;
        }
        out += "optional(";
        print_value(out, *value);
        out += ')';
    } else if constexpr (is_variant<T>) {
        if (value.valueless_by_exception()) {
            out += "valueless variant";
            return;
        }
        out += "variant(";
        append_integer(out, value.index());
        out += ": ";
        std::visit([&out](const auto& alternative) { print_value(out, alternative); }, value);
        out += ')';
    } else if constexpr (std::is_same_v<T, std::monostate>) {
        out += "monostate";
    } else if constexpr (is_pair_or_tuple<T>) {
        print_elements(out, value);
    } else if constexpr (streamable<T>) {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());  // as every number the runner shows
        stream << value;
        out += stream.str();
    } else if constexpr (std::ranges::input_range<const T>) {
        print_range(out, value);
    } else {
        append_bytes(out, reinterpret_cast<const unsigned char*>(std::addressof(value)), sizeof(T));
    }
}

}  // namespace detail

// `value` as messages show it (see the file comment).
template <class T>
std::string show_value(const T& value) {
    std::string text;
    detail::print_value(text, value);
    return detail::shortened(std::move(text));
}

}  // namespace tavu::test
