#include "report/terminal_colors.hpp"

#include <cctype>
#include <mutex>

#include "base/shared_library.hpp"

// Last: this header defines a macro for every capability name (lines, columns, tab, ...).
#include <term.h>

namespace tavu::test {
namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The functions of ncurses' libtinfo that read the database. The library is loaded when the first
// terminal type is looked up, which a run does only with colour on, so that a test program neither
// carries it nor maps it at start-up.
struct LibTinfo {
    static constexpr const char* SONAME = "libtinfo.so.6";

    decltype(&::setupterm) setupterm = nullptr;
    decltype(&::tigetstr) tigetstr = nullptr;
    decltype(&::tigetnum) tigetnum = nullptr;
    decltype(&::tiparm) tiparm = nullptr;
    decltype(&::set_curterm) set_curterm = nullptr;
    decltype(&::del_curterm) del_curterm = nullptr;
    decltype(&::cur_term) cur_term = nullptr;  // the library's current entry

    bool bind(const SharedLibrary& library) {
        return library.load("setupterm", setupterm) && library.load("tigetstr", tigetstr) &&
               library.load("tigetnum", tigetnum) && library.load("tiparm", tiparm) &&
               library.load("set_curterm", set_curterm) && library.load("del_curterm", del_curterm) &&
               library.load("cur_term", cur_term);
    }
};

// A string capability of the current entry, or null when the entry lacks it.
const char* string_capability(const LibTinfo& tinfo, const char* name) {
    char* value = tinfo.tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

// Expands a capability with numeric parameters; empty when the expansion fails.
template <class... Params>
std::string expanded(const LibTinfo& tinfo, const char* capability, Params... params) {
    const char* text = tinfo.tiparm(capability, params...);
    return text == nullptr ? std::string() : strip_padding(text);
}

// The colour count, counted only when the entry can set both foreground and background.
int color_count(const LibTinfo& tinfo) {
    if (string_capability(tinfo, "setaf") == nullptr || string_capability(tinfo, "setab") == nullptr) return 0;
    const int colors = tinfo.tigetnum("colors");
    return colors > 0 ? colors : 0;
}

// Reads the colours of the entry that setupterm made current.
TerminalColors current_entry_colors(const LibTinfo& tinfo) {
    TerminalColors colors;
    const int count = color_count(tinfo);
    if (const char* setaf = string_capability(tinfo, "setaf")) {
        for (int color = 0; color < static_cast<int>(colors.foreground.size()); ++color) {
            // Bright colours fall back to their normal counterparts on terminals with fewer colours.
            const int shown = color >= 8 && color >= count ? color - 8 : color;
            if (shown < count) colors.foreground[static_cast<std::size_t>(color)] = expanded(tinfo, setaf, shown);
        }
    }
    if (const char* sgr0 = string_capability(tinfo, "sgr0")) {
        colors.reset = expanded(tinfo, sgr0);
    } else if (const char* sgr = string_capability(tinfo, "sgr")) {
        colors.reset = expanded(tinfo, sgr, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    } else if (const char* op = string_capability(tinfo, "op")) {
        colors.reset = expanded(tinfo, op);
    }
    return colors;
}

}  // namespace

std::optional<TerminalColors> read_terminal_colors(std::string_view term) {
    if (term.empty() || term.find('\0') != std::string_view::npos) return std::nullopt;
    // Without the library no entry can be read: uncoloured, as for a type the database lacks.
    const LibTinfo* const tinfo = loaded_library<LibTinfo>();
    if (tinfo == nullptr) return std::nullopt;
    const std::string name(term);

    // The library keeps its current entry in a global; borrow it and put back what was there.
    static std::mutex database_lock;
    const std::lock_guard guard(database_lock);
    TERMINAL* const previous = *tinfo->cur_term;
    int status = 0;
    // No file descriptor: the lookup must not query or change any terminal's settings.
    const int found = tinfo->setupterm(name.c_str(), -1, &status);
    TERMINAL* const entry = *tinfo->cur_term;
    std::optional<TerminalColors> colors;
    if (found == 0 && entry != nullptr) colors = current_entry_colors(*tinfo);
    if (entry != previous) {
        tinfo->set_curterm(previous);
        if (entry != nullptr) tinfo->del_curterm(entry);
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
