#include "report/terminal_colors.hpp"

#include <cctype>
#include <mutex>

// Last: this header defines a macro for every capability name (lines, columns, tab, ...).
#include <term.h>

namespace tavu::test {
namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A string capability of the current entry, or null when the entry lacks it.
const char* string_capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

// Expands a capability with numeric parameters; empty when the expansion fails.
template <class... Params>
std::string expanded(const char* capability, Params... params) {
    const char* text = tiparm(capability, params...);
    return text == nullptr ? std::string() : strip_padding(text);
}

// The colour count, counted only when the entry can set both foreground and background.
int color_count() {
    if (string_capability("setaf") == nullptr || string_capability("setab") == nullptr) return 0;
    const int colors = tigetnum("colors");
    return colors > 0 ? colors : 0;
}

// Reads the colours of the entry that setupterm made current.
TerminalColors current_entry_colors() {
    TerminalColors colors;
    const int count = color_count();
    if (const char* setaf = string_capability("setaf")) {
        for (int color = 0; color < static_cast<int>(colors.foreground.size()); ++color) {
            // Bright colours fall back to their normal counterparts on terminals with fewer colours.
            const int shown = color >= 8 && color >= count ? color - 8 : color;
            if (shown < count) colors.foreground[static_cast<std::size_t>(color)] = expanded(setaf, shown);
        }
    }
    if (const char* sgr0 = string_capability("sgr0")) {
        colors.reset = expanded(sgr0);
    } else if (const char* sgr = string_capability("sgr")) {
        colors.reset = expanded(sgr, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    } else if (const char* op = string_capability("op")) {
        colors.reset = expanded(op);
    }
    return colors;
}

}  // namespace

std::optional<TerminalColors> read_terminal_colors(std::string_view term) {
    if (term.empty() || term.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string name(term);

    // The library keeps its current entry in a global; borrow it and put back what was there.
    static std::mutex database_lock;
    const std::lock_guard guard(database_lock);
    TERMINAL* const previous = cur_term;
    int status = 0;
    // No file descriptor: the lookup must not query or change any terminal's settings.
    const int found = setupterm(name.c_str(), -1, &status);
    TERMINAL* const entry = cur_term;
    std::optional<TerminalColors> colors;
    if (found == 0 && entry != nullptr) colors = current_entry_colors();
    if (entry != previous) {
        set_curterm(previous);
        if (entry != nullptr) del_curterm(entry);
    }
    return colors;
}

std::string strip_padding(std::string_view capability) {
    std::string out;
    out.reserve(capability.size());
    std::size_t i = 0;
    const std::size_t n = capability.size();
    while (i < n) {
        if (capability[i] != '$') {
            out += capability[i++];
            continue;
        }
        ++i;
        if (i >= n || capability[i] != '<') {
            out += '$';
            if (i < n) out += capability[i++];
            continue;
        }
        ++i;
        // Only "$<" followed by a number and a closing '>' somewhere is a delay; anything else is text.
        if (i >= n || (!is_digit(capability[i]) && capability[i] != '.') ||
            capability.find('>', i) == std::string_view::npos) {
            out += "$<";
            continue;
        }
        while (i < n && is_digit(capability[i])) ++i;
        if (i < n && capability[i] == '.') {
            ++i;
            while (i < n && is_digit(capability[i])) ++i;
        }
        while (i < n && (capability[i] == '*' || capability[i] == '/')) ++i;
        // The character that ends the delay (normally '>') is dropped with it.
        if (i < n) ++i;
    }
    return out;
}

}  // namespace tavu::test
