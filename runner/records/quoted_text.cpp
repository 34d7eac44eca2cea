#include "tavu/records/quoted_text.hpp"

#include <utf8proc.h>

#include <cstdio>

#include "tavu/records/test_records.hpp"

namespace tavu::test {
namespace {

// Control, format, unassigned, surrogate and separator characters (other than the space) and
// combining marks are not printable; everything else, non-ASCII letters included, is.
bool printable(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CN:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME:
            return false;
        case UTF8PROC_CATEGORY_ZS:
            return c == ' ';
        default:
            return true;
    }
}

void append_code_escape(std::string& out, std::uint32_t c) {
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
    out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t i = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (i < size) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + i, size - i, &c);
        if (n <= 0) {
            // Not valid UTF-8: the byte is shown as the replacement character's escape.
            append_code_escape(out, 0xFFFD);
            ++i;
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (printable(c)) {
                    out.append(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n)));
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
