// Fuzz target (main-like: libFuzzer calls it for each input): quoted text. The quoted form of the
// input holds no control character as it is, and undoing its escapes gives back the input, with
// each byte that starts no well-formed UTF-8 sequence shown as U+FFFD.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/support/property.hpp"
#include "fuzz/support/utf8_reference.hpp"
#include "records/quoted_text.hpp"

namespace {

using tavu::fuzz::expect;

// "\u{...}" at the start of `escape` (after its backslash): the code point, if well-formed.
std::optional<char32_t> code_escape(std::string_view escape, std::size_t& length) {
    const std::size_t close = escape.find('}');
    // "u{", one to six hexadecimal digits, "}"
    if (escape.substr(0, 2) != "u{" || close == std::string_view::npos || close < 3 || close > 8) return std::nullopt;
    char32_t c = 0;
    for (const char digit : escape.substr(2, close - 2)) {
        const auto value = std::string_view("0123456789abcdef").find(digit);
        if (value == std::string_view::npos) return std::nullopt;
        c = c * 16 + static_cast<char32_t>(value);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    length = close + 1;
    return c;
}

// The text that `quoted` shows, its escapes undone; nothing when it is not a well-formed quoted text.
std::optional<std::string> unquoted(std::string_view quoted, std::string& problem) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        problem = "not between double quotes";
        return std::nullopt;
    }
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            problem = "a control character written as it is";
            return std::nullopt;
        }
        if (c == '"') {
            problem = "a double quote not escaped";
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        const std::string_view escape = body.substr(i + 1);
        std::size_t length = 1;
        if (escape.empty()) {
            problem = "a backslash at the end";
            return std::nullopt;
        }
        switch (escape.front()) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'u': {
                const auto code_point = code_escape(escape, length);
                if (!code_point) {
                    problem = "a malformed \\u{...} escape";
                    return std::nullopt;
                }
                if (*code_point >= 0x20 && *code_point < 0x7F) {
                    problem = "a printable ASCII character escaped";
                    return std::nullopt;
                }
                out += tavu::fuzz::encode_utf8({*code_point});
                break;
            }
            default: problem = "an unknown escape"; return std::nullopt;
        }
        i += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string quoted = tavu::test::quoted_text(input);
    const std::string shown =
        tavu::fuzz::encode_utf8(tavu::fuzz::decode_utf8(input, tavu::fuzz::Replacement::EachByte));
    expect(tavu::fuzz::encode_utf8(tavu::fuzz::decode_utf8(quoted, tavu::fuzz::Replacement::EachByte)) == quoted,
           "the quoted text is well-formed UTF-8", {{"input", input}, {"quoted", quoted}});
    std::string problem;
    const std::optional<std::string> read_back = unquoted(quoted, problem);
    expect(read_back.has_value(), "the quoted text is well-formed",
           {{"input", input}, {"quoted", quoted}, {"problem", problem}});
    expect(*read_back == shown, "the quoted text unescapes to the input",
           {{"input", input}, {"quoted", quoted}, {"read back", *read_back}, {"expected", shown}});
    return 0;
}
