#include "report/json_text.hpp"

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

// How a byte goes into a JSON string: as it is, escaped, or (a byte of a UTF-8 sequence, or not
// UTF-8 at all) only after decoding. Looked up per byte, as every name goes through here at every event.
enum class JsonByte : unsigned char { Plain, Escaped, Decoded };

constexpr std::array<JsonByte, 256> JSON_BYTES = [] {
    std::array<JsonByte, 256> bytes{};
    for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
        if (byte >= 0x80) {
            bytes[byte] = JsonByte::Decoded;
        } else if (byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F) {
            bytes[byte] = JsonByte::Escaped;
        }
    }
    return bytes;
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

// `text` escaped, runs between escapes in whole; `decoded`: text that utf8_lossy gave, whose
// sequences go as they are. Undecoded, the rest from the first byte above ASCII goes the decoding
// way (what came before is ASCII, which decodes as it is).
void append_escaped_runs(std::string& out, std::string_view text, bool decoded) {
    std::size_t copied = 0;  // bytes of `text` before `i` already in `out`
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const JsonByte kind = JSON_BYTES[byte];
        if (kind == JsonByte::Plain || (kind == JsonByte::Decoded && decoded)) continue;
        out.append(text.data() + copied, i - copied);
        if (kind == JsonByte::Decoded) {
            append_escaped_runs(out, utf8_lossy(text.substr(i)), true);
            return;
        }
        append_escape(out, byte);
        copied = i + 1;
    }
    out.append(text.data() + copied, text.size() - copied);
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) { append_escaped_runs(out, text, true); }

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
    append_escaped_runs(out, bytes, false);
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

// The view points into the caller's buffer: use it before the buffer changes or another JsonLine
// is built on it, which clears it.
std::string_view JsonLine::finish() {
    buffer_ += " }\n";
    return buffer_;
}

}  // namespace tavu::test
