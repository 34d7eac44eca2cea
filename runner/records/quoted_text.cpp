/*
 * Quotes text by decoding it one UTF-8 code point at a time, so that the output stays on one line
 * and is valid UTF-8 even when the input is not.
 */
#include "records/quoted_text.hpp"

#include <cstdio>

#include "base/printable.hpp"
#include "base/utf8.hpp"

namespace tavu::test {
namespace {

void append_code_escape(std::string& out, std::uint32_t c) {
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
    out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Step step = decode_utf8(text.substr(i));
        if (!step.code_point) {
            // Not valid UTF-8: each byte is shown as the replacement character's escape.
            append_code_escape(out, 0xFFFD);
            // Moving on by a single byte lets decoding resume at the next valid character instead
            // of dropping it.
            ++i;
            continue;
        }
        const char32_t c = *step.code_point;
        const std::size_t n = step.length;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (is_printable(c)) {
                    // Printable characters are copied as their original bytes, with no need to
                    // encode them again.
                    out.append(text.substr(i, n));
                } else {
                    append_code_escape(out, static_cast<std::uint32_t>(c));
                }
        }
        i += n;
    }
    out += '"';
    return out;
}

}  // namespace tavu::test
