/*
 * Turns a failed property into one message on standard error, with its labelled values escaped to
 * printable ASCII, and then aborts the process.
 */
#include "fuzz/support/property.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tavu::fuzz {
namespace {

void report(std::string_view text) {
    const int fd = STDERR_FILENO;
    while (!text.empty()) {
        // A write may take only part of the text, so the loop sends the rest; an error ends the
        // report early, and property_failed still aborts.
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::string escaped_bytes(std::string_view bytes) {
    static constexpr char HEX_DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else {
            // Backslash and double quote are escaped too, so an input backslash shows as \x5c and
            // cannot pass for the start of an escape.
            out += "\\x";
            out += HEX_DIGITS[byte >> 4];
            out += HEX_DIGITS[byte & 0xF];
        }
    }
    return out;
}

void property_failed(std::string_view property, std::initializer_list<Shown> values) {
    std::string text = "property failed: " + std::string(property) + "\n";
    for (const auto& [label, bytes] : values)
        text += "  " + std::string(label) + ": \"" + escaped_bytes(bytes) + "\"\n";
    report(text);
    std::abort();
}

}  // namespace tavu::fuzz
