#include "authoring/value_printer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/shortest_decimal.hpp"
#include "base/utf8.hpp"
#include "records/quoted_text.hpp"

namespace tavu::test::detail {
namespace {

// Values longer than this are cut, so that one failure cannot flood a report.
constexpr std::size_t MAX_SHOWN_VALUE_BYTES = 400;
// Bytes of a string shown before it is cut; long enough for a line of text.
constexpr std::size_t MAX_SHOWN_TEXT_BYTES = 160;
// Bytes shown of a value that has no printer: enough to tell two small objects apart.
constexpr std::size_t MAX_DUMPED_BYTES = 16;

// Unicode has no code points above this one.
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// UTF-8 continuation bytes are 10xxxxxx; cutting before one would split a character.
bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The longest prefix of `text` of at most `limit` bytes that does not split a UTF-8 sequence.
std::string_view prefix_at_character(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && is_continuation_byte(text[end])) --end;
    return text.substr(0, end);
}

void append_hex(std::string& out, std::uintmax_t value, int min_digits) {
    char digits[24];  // 16 hex digits for 64 bits, with room to spare
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    const auto length = static_cast<int>(end - digits);
    if (length < min_digits) out.append(static_cast<std::size_t>(min_digits - length), '0');
    out.append(digits, end);
}

template <class Integer>
void append_decimal(std::string& out, Integer value) {
    char digits[24];  // room for any 64-bit integer with its sign
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A stream that shows numbers the same in every locale, as every number the runner shows.
std::string streamed(FormatArg value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    value.write(stream, value.value);
    return std::move(stream).str();
}

}  // namespace

void append(std::string& out, TextRef text) { out.append(text.data, text.size); }

void append_signed(std::string& out, long long value) { append_decimal(out, value); }

void append_unsigned(std::string& out, unsigned long long value) { append_decimal(out, value); }

void append_character(std::string& out, char32_t code_point) {
    // quoted_text escapes for double quotes; between single quotes the single quote needs it instead.
    if (code_point == U'\'') {
        out += "'\\''";
        return;
    }
    if (code_point == U'"') {
        out += "'\"'";
        return;
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point > LAST_CODE_POINT || surrogate) {
        out += "'\\u{";
        append_hex(out, code_point, 1);
        out += "}'";
        return;
    }
    std::string encoded;
    append_utf8(encoded, code_point);
    const std::string quoted = quoted_text(encoded);
    out += '\'';
    out.append(quoted, 1, quoted.size() - 2);
    out += '\'';
}

void append_byte_character(std::string& out, char byte) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x80) {
        append_character(out, value);
        return;
    }
    // Half of a multi-byte character, or not text at all: the byte as C++ would write it.
    out += "'\\x";
    append_hex(out, value, 2);
    out += '\'';
}

void append_text(std::string& out, TextRef whole) {
    const std::string_view text(whole.data, whole.size);
    const std::string_view shown = prefix_at_character(text, MAX_SHOWN_TEXT_BYTES);
    out += quoted_text(shown);
    if (shown.size() < text.size()) {
        out += "...";
        append_cut_marker(out, text.size(), "bytes");
    }
}

void append_floating(std::string& out, double value) { append_shortest_round_trip(out, value); }

void append_floating(std::string& out, float value) { append_shortest_round_trip(out, value); }

void append_floating(std::string& out, long double value) {
    // No shortest form for the extended type everywhere: enough digits to read back the same value.
    std::ostringstream text;
    text.imbue(std::locale::classic());  // a test's global locale must not change the digits
    text << std::setprecision(std::numeric_limits<long double>::max_digits10) << value;
    out += text.str();
}

void append_address(std::string& out, const void* address) {
    if (address == nullptr) {
        out += "nullptr";
        return;
    }
    out += "0x";
    append_hex(out, reinterpret_cast<std::uintptr_t>(address), 1);
}

void append_bytes(std::string& out, const unsigned char* bytes, std::size_t size) {
    out += '<';
    append_decimal(out, size);
    out += size == 1 ? " byte:" : " bytes:";
    const std::size_t shown = std::min(size, MAX_DUMPED_BYTES);
    for (std::size_t i = 0; i < shown; ++i) {
        out += ' ';
        append_hex(out, bytes[i], 2);
    }
    if (shown < size) out += " ...";
    out += '>';
}

void append_cut_marker(std::string& out, std::size_t count, const char* unit) {
    out += " (";
    append_decimal(out, count);
    out += ' ';
    out += unit;
    out += ')';
}

void append_streamed(std::string& out, FormatArg value) { out += streamed(value); }

namespace {

template <class Number>
void append_named_number(std::string& out, FormatArg value, Number number) {
    std::string digits;
    append_decimal(digits, number);
    // An unscoped enum streams as its number even without an operator<< of its own.
    const std::string name = streamed(value);
    if (name == digits) {
        out += digits;
        return;
    }
    out += name + " (" + digits + ")";
}

}  // namespace

void append_streamed_enum(std::string& out, FormatArg value, long long number) {
    append_named_number(out, value, number);
}

void append_streamed_enum(std::string& out, FormatArg value, unsigned long long number) {
    append_named_number(out, value, number);
}

std::string shown(const void* value, void (*print)(std::string& out, const void* value)) {
    std::string text;
    print(text, value);
    if (text.size() <= MAX_SHOWN_VALUE_BYTES) return text;
    std::string cut(prefix_at_character(text, MAX_SHOWN_VALUE_BYTES));
    cut += "...";
    append_cut_marker(cut, text.size(), "bytes");
    return cut;
}

}  // namespace tavu::test::detail
