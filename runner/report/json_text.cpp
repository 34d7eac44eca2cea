#include "report/json_text.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/numbers.hpp"
#include "base/shortest_decimal.hpp"
#include "base/utf8.hpp"

namespace tavu::test {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Between a key and its value, and between a key and a string value.
constexpr std::string_view SEPARATOR = "\": ";
constexpr std::string_view STRING_SEPARATOR = "\": \"";

// Whether a byte is escaped: looked up per byte, as every name goes through here at every event.
constexpr std::array<bool, 256> JSON_ESCAPED = [] {
    std::array<bool, 256> escaped{};
    for (std::size_t byte = 0; byte < escaped.size(); ++byte) {
        escaped[byte] = byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F;
    }
    return escaped;
}();

void append_escape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    const char unicode[] = {'\\', 'u', '0', '0', HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 0xF]};
    out.append(unicode, sizeof unicode);
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
    std::size_t copied = 0;  // bytes of `text` before `i` already in `out`
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!JSON_ESCAPED[byte]) continue;
        out.append(text.data() + copied, i - copied);
        append_escape(out, byte);
        copied = i + 1;
    }
    out.append(text.data() + copied, text.size() - copied);
}

std::string escape_json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    append_json_escaped(out, text);
    return out;
}

JsonLine::JsonLine(std::string& buffer) : buffer_(buffer) {
    buffer_.clear();
    buffer_ += "{ ";
}

void JsonLine::key(std::string_view name, std::string_view separator) {
    const std::string_view opening = first_ ? "\"" : ", \"";
    first_ = false;
    // Pointer and size: the string_view overload is one call more at every piece.
    buffer_.append(opening.data(), opening.size());
    buffer_.append(name.data(), name.size());
    buffer_.append(separator.data(), separator.size());
}

void append_json_text(std::string& out, std::string_view bytes) {
    // The stream is UTF-8 whatever bytes a name or an output holds; plain ASCII needs no decoding.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) {
        append_json_escaped(out, bytes);
    } else {
        append_json_escaped(out, utf8_lossy(bytes));
    }
}

JsonLine& JsonLine::string(std::string_view name, std::string_view value) {
    key(name, STRING_SEPARATOR);
    append_json_text(buffer_, value);
    buffer_ += '"';
    return *this;
}

JsonLine& JsonLine::string(std::string_view name, const CapturedOutput& value,
                           const std::function<void(std::string_view)>& write) {
    key(name, STRING_SEPARATOR);
    write(buffer_);
    buffer_.clear();
    std::string text;
    value.for_each_text_piece([&](std::string_view piece) {
        text.clear();
        append_json_text(text, piece);
        write(text);
    });
    buffer_ += '"';
    return *this;
}

void append_json_integer(std::string& out, std::uint64_t value) { out.append(DecimalText(value).view()); }

JsonLine& JsonLine::integer(std::string_view name, std::uint64_t value) {
    key(name, SEPARATOR);
    append_json_integer(buffer_, value);
    return *this;
}

JsonLine& JsonLine::boolean(std::string_view name, bool value) {
    key(name, SEPARATOR);
    buffer_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::number(std::string_view name, double value) {
    key(name, SEPARATOR);
    append_shortest_decimal(buffer_, value);
    return *this;
}

JsonLine& JsonLine::seconds(std::string_view name, Duration value) { return number(name, value.as_seconds()); }

std::string_view JsonLine::finish() {
    buffer_ += " }\n";
    return buffer_;
}

}  // namespace tavu::test
