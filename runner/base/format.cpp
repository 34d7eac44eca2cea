/*
 * Fills "{}" patterns by streaming each argument into one string stream. format_text walks the
 * pattern from left to right and calls each argument's write function on its stored address; that
 * function restores the type and streams the value, through stream_value or stream_text where the
 * type needs them.
 */
#include "base/format.hpp"

#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace tavu::test::detail {

// In these bodies the value has its exact type, so the stream's own overload runs: signed and
// unsigned char come out as characters, not numbers, and character pointers as text up to the
// terminating zero.
void stream_value(std::ostream& out, bool value) { out << value; }
void stream_value(std::ostream& out, char value) { out << value; }
void stream_value(std::ostream& out, signed char value) { out << value; }
void stream_value(std::ostream& out, unsigned char value) { out << value; }
void stream_value(std::ostream& out, short value) { out << value; }
void stream_value(std::ostream& out, unsigned short value) { out << value; }
void stream_value(std::ostream& out, int value) { out << value; }
void stream_value(std::ostream& out, unsigned int value) { out << value; }
void stream_value(std::ostream& out, long value) { out << value; }
void stream_value(std::ostream& out, unsigned long value) { out << value; }
void stream_value(std::ostream& out, long long value) { out << value; }
void stream_value(std::ostream& out, unsigned long long value) { out << value; }
void stream_value(std::ostream& out, float value) { out << value; }
void stream_value(std::ostream& out, double value) { out << value; }
void stream_value(std::ostream& out, long double value) { out << value; }
void stream_value(std::ostream& out, const char* value) { out << value; }
void stream_value(std::ostream& out, const signed char* value) { out << value; }
void stream_value(std::ostream& out, const unsigned char* value) { out << value; }
void stream_value(std::ostream& out, const void* value) { out << value; }
void stream_value(std::ostream& out, decltype(nullptr) value) { out << value; }
void stream_text(std::ostream& out, TextRef text) { out << std::string_view(text.data, text.size); }

std::string format_text(const FormatArgs& message) {
    std::string_view pattern(message.pattern.data, message.pattern.size);
    if (message.count == 0) return std::string(pattern);
    std::ostringstream out;
    // Numbers read alike whatever global locale a test installed.
    out.imbue(std::locale::classic());
    // With "{} of {}", 1 and 2, the first pass writes 1 and leaves " of {}"; the second writes "
    // of 2" and leaves nothing. Only the remaining pattern is searched, so a "{}" inside an
    // argument's output is not taken for a placeholder.
    for (std::size_t i = 0; i < message.count; ++i) {
        const std::size_t at = pattern.find("{}");
        if (at == std::string_view::npos) break;  // more arguments than placeholders: the rest are not shown
        out << pattern.substr(0, at);
        message.args[i].write(out, message.args[i].value);
        pattern.remove_prefix(at + 2);
    }
    // The tail goes out unchanged, with any placeholders that had no argument.
    out << pattern;
    return std::move(out).str();
}

}  // namespace tavu::test::detail
