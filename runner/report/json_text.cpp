/*
 * Builds one JSON object at a time in a buffer owned by the caller. Each member call on JsonLine
 * goes through key, which places the comma, and then appends its value; finish closes the object.
 * String values are decoded first when they hold bytes outside ASCII, then escaped with the plain
 * runs between escapes copied whole. Add the members between construction and finish, because both
 * of those change the shared buffer.
 */
#include "report/json_text.hpp"

#include <algorithm>

#include "base/numbers.hpp"
#include "base/shortest_decimal.hpp"
#include "base/utf8.hpp"

namespace tavu::test {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// The escape for `byte`, or nullptr when it is copied as it is; `unicode` receives "\u00XX".
const char* json_escape(unsigned char byte, char (&unicode)[7]) {
    switch (byte) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\f': return "\\f";
        case '\r': return "\\r";
        default: break;
    }
    // Bytes from 0x80 up leave here too, which keeps multi-byte UTF-8 sequences whole.
    if (byte >= 0x20 && byte != 0x7F) return nullptr;
    unicode[0] = '\\';
    unicode[1] = 'u';
    unicode[2] = '0';
    unicode[3] = '0';
    unicode[4] = HEX_DIGITS[byte >> 4];
    unicode[5] = HEX_DIGITS[byte & 0xF];
    unicode[6] = '\0';
    return unicode;
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
    char unicode[7];
    std::size_t copied = 0;  // bytes of `text` before `i` already in `out`
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* escape = json_escape(static_cast<unsigned char>(text[i]), unicode);
        if (escape == nullptr) continue;
        // Copies the pending plain run in one append. For a"b the quote is at i = 1 with copied =
        // 0: "a" goes out, then the escape, and copied becomes 2.
        out.append(text, copied, i - copied);
        out.append(escape);
        copied = i + 1;
    }
    // The tail after the last escape, or the whole text when nothing was escaped. When the text
    // ends in an escaped byte, copied equals its size and this appends nothing.
    out.append(text, copied);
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

// The name is written unescaped, so callers must pass one without quotes, backslashes or control
// characters.
void JsonLine::key(std::string_view name) {
    if (!first_) buffer_ += ", ";
    first_ = false;
    buffer_ += '"';
    buffer_ += name;
    buffer_ += "\": ";
}

void append_json_text(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size() + 8);
    // The stream is UTF-8 whatever bytes a name or an output holds; plain ASCII needs no decoding.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) {
        append_json_escaped(out, bytes);
    } else {
        append_json_escaped(out, utf8_lossy(bytes));
    }
}

JsonLine& JsonLine::string(std::string_view name, std::string_view value) {
    key(name);
    buffer_ += '"';
    append_json_text(buffer_, value);
    buffer_ += '"';
    return *this;
}

JsonLine& JsonLine::string(std::string_view name, const CapturedOutput& value,
                           const std::function<void(std::string_view)>& write) {
    key(name);
    buffer_ += '"';
    // The line so far, opening quote included, must reach `write` before the first piece to keep
    // the bytes in order. Clearing the buffer afterwards keeps finish from returning them a second
    // time.
    write(buffer_);
    buffer_.clear();
    std::string text;
    // Each piece is decoded on its own, so a piece must not end in the middle of a UTF-8 sequence.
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
    key(name);
    append_json_integer(buffer_, value);
    return *this;
}

JsonLine& JsonLine::boolean(std::string_view name, bool value) {
    key(name);
    buffer_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::number(std::string_view name, double value) {
    key(name);
    append_shortest_decimal(buffer_, value);
    return *this;
}

JsonLine& JsonLine::seconds(std::string_view name, Duration value) { return number(name, value.as_seconds()); }

// The view points into the caller's buffer: use it before the buffer changes or another JsonLine
// is built on it, which clears it.
std::string_view JsonLine::finish() {
    buffer_ += " }\n";
    return buffer_;
}

}  // namespace tavu::test
