// JSON text for the event stream: escaped strings and one-line objects with members in call order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/captured_output.hpp"
#include "records/duration.hpp"

namespace tavu::test {

// `text` with '"', '\\' and the bytes 0x00-0x1F and 0x7F escaped; every other byte (UTF-8 sequences
// included) copied as it is.
std::string escape_json_string(std::string_view text);
void append_json_escaped(std::string& out, std::string_view text);
// `bytes` decoded as UTF-8 (invalid sequences become U+FFFD), then escaped.
void append_json_text(std::string& out, std::string_view bytes);
// `value` in decimal digits.
void append_json_integer(std::string& out, std::uint64_t value);

// Builds one line "{ "key": value, ... }\n" into a caller-owned buffer, so a writer can reuse its
// capacity from line to line. Members appear in the order they are added.
class JsonLine {
public:
    explicit JsonLine(std::string& buffer);

    // `value` decoded as UTF-8 (invalid sequences become U+FFFD), then escaped.
    JsonLine& string(std::string_view key, std::string_view value);
    // The same for a captured output, which may be large: the line so far, then the value piece by
    // piece, go to `write`; the buffer then holds the rest of the line only.
    JsonLine& string(std::string_view key, const CapturedOutput& value,
                     const std::function<void(std::string_view)>& write);
    JsonLine& integer(std::string_view key, std::uint64_t value);
    JsonLine& boolean(std::string_view key, bool value);
    JsonLine& number(std::string_view key, double value);  // shortest_decimal
    JsonLine& seconds(std::string_view key, Duration value);

    // Closes the object and returns the whole line, line feed included.
    std::string_view finish();

private:
    // The separator before the key and the key, then `separator`.
    void key(std::string_view name, std::string_view separator);

    std::string& buffer_;
    bool first_ = true;
};

}  // namespace tavu::test
