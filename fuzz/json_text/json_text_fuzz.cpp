// Fuzz target (main-like: libFuzzer calls it for each input): JSON strings of the event stream.
// A line with the input as a string member reads back, through a JSON parser written elsewhere, as
// the input decoded as UTF-8 with each ill-formed sequence replaced by U+FFFD.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "fuzz/support/property.hpp"
#include "fuzz/support/utf8_reference.hpp"
#include "report/json_text.hpp"

using tavu::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded =
        tavu::fuzz::encode_utf8(tavu::fuzz::decode_utf8(input, tavu::fuzz::Replacement::MaximalSubpart));
    expect(tavu::test::utf8_lossy(input) == decoded, "utf8_lossy replaces each maximal subpart",
           {{"input", input}, {"utf8_lossy", tavu::test::utf8_lossy(input)}, {"expected", decoded}});

    std::string buffer;
    const std::string line(tavu::test::JsonLine(buffer).string("text", input).integer("size", size).finish());
    expect(line.find('\n') == line.size() - 1, "the line ends at its only line feed", {{"line", line}});
    for (const char c : line.substr(0, line.size() - 1)) {
        const auto byte = static_cast<unsigned char>(c);
        expect(byte >= 0x20 && byte != 0x7F, "no control byte is written as it is", {{"line", line}});
    }

    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& error) {
        tavu::fuzz::property_failed("the line is JSON", {{"line", line}, {"parser", error.what()}});
    }
    expect(parsed.is_object() && parsed.size() == 2 && parsed["text"].is_string() && parsed["size"] == size,
           "the line holds its two members", {{"line", line}});
    const std::string read_back = parsed["text"].get<std::string>();
    expect(read_back == decoded, "the string reads back as the decoded input",
           {{"input", input}, {"read back", read_back}, {"expected", decoded}});

    // Escaping on its own copies every byte it does not escape, ill-formed ones too.
    const std::string escaped = tavu::test::escape_json_string(input);
    std::size_t high_bytes_in = 0;
    std::size_t high_bytes_out = 0;
    for (const char c : input) high_bytes_in += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    for (const char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        expect(byte >= 0x20 && byte != 0x7F, "escaped text holds no control byte", {{"escaped", escaped}});
        high_bytes_out += byte >= 0x80 ? 1 : 0;
    }
    expect(high_bytes_in == high_bytes_out, "bytes from 0x80 up are copied", {{"input", input}, {"escaped", escaped}});
    return 0;
}
