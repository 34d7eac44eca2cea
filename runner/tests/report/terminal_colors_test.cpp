/*
 * Compares the colour and reset sequences that read_terminal_colors finds for a terminal type with
 * what the system's tput prints for the same type. The helpers pass the entry to a MemorySink, so
 * the bytes compared are those a report would really write. Fixed byte strings back up the
 * comparison, because two empty results would also be equal. The tests need tput and the entries
 * for xterm-256color, linux and vt100 on the machine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "output/console_sink.hpp"
#include "report/terminal_colors.hpp"

namespace tavu::test {
namespace {

// What the system's tput prints for `arguments` (nothing when it fails, as for a missing capability).
std::string tput(const std::string& arguments) {
    // The error output is dropped, so a capability the terminal lacks gives just an empty string,
    // the same as a sink that writes nothing.
    FILE* pipe = ::popen(("tput " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run tput";
        return {};
    }
    std::string out;
    char buffer[256];
    // Reads until fread returns 0 and appends by count, so the bytes need no terminator.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// What a sink carrying the entry's colours writes for one colour.
std::string foreground_bytes(std::string_view term, int color) {
    std::string bytes;
    MemorySink sink(bytes, std::nullopt, read_terminal_colors(term));
    sink.set_foreground(color);
    // The flush has to come before the return, as the string is read right after it.
    EXPECT_TRUE(sink.flush());
    return bytes;
}

std::string reset_bytes(std::string_view term) {
    std::string bytes;
    MemorySink sink(bytes, std::nullopt, read_terminal_colors(term));
    sink.reset();
    EXPECT_TRUE(sink.flush());
    return bytes;
}

TEST(TerminalColors, ColourAndResetBytesEqualTputs) {
    for (const std::string term : {"xterm-256color", "linux", "vt100"}) {
        SCOPED_TRACE(term);
        EXPECT_TRUE(read_terminal_colors(term).has_value());
        for (const int color : {0, 1, 2, 3, 6, 7}) {
            EXPECT_EQ(foreground_bytes(term, color), tput("-T " + term + " setaf " + std::to_string(color)))
                << "colour " << color;
        }
        EXPECT_EQ(reset_bytes(term), tput("-T " + term + " sgr0"));
    }
    // The tput outputs themselves: colour on two of them, none on a terminal without setaf, and
    // vt100's reset without its padding delay.
    EXPECT_EQ(tput("-T xterm-256color setaf 2"), "\x1b[32m");
    EXPECT_EQ(tput("-T linux setaf 2"), "\x1b[32m");
    EXPECT_EQ(tput("-T vt100 setaf 2"), "");
    EXPECT_EQ(tput("-T vt100 sgr0"), "\x1b[m\x0f");
}

// xterm-256color has its own sequence for colour 9. The linux entry has only eight colours, so the
// bright ones drop by eight: 9 becomes 1 and 15 becomes 7.
TEST(TerminalColors, BrightColoursFoldOnlyWhenTheTerminalLacksThem) {
    EXPECT_EQ(foreground_bytes("xterm-256color", 9), tput("-T xterm-256color setaf 9"));
    EXPECT_EQ(foreground_bytes("xterm-256color", 9), "\x1b[91m");
    EXPECT_EQ(foreground_bytes("linux", 9), tput("-T linux setaf 1"));
    EXPECT_EQ(foreground_bytes("linux", 15), tput("-T linux setaf 7"));
    // Outside the sixteen colours: nothing.
    EXPECT_EQ(foreground_bytes("xterm-256color", 16), "");
    EXPECT_EQ(foreground_bytes("xterm-256color", -1), "");
}

TEST(TerminalColors, UnknownOrEmptyTerminalTypeHasNoEntryAndPrintsNothing) {
    // The length 7 keeps the NUL inside the last name; cut at the NUL it would be "xterm" and
    // could find an entry. "../xterm" checks that a name is not followed as a path.
    for (const std::string& term :
         std::vector<std::string>{"", "tavu-no-such-terminal", "../xterm", std::string("xterm\0x", 7)}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const auto colors = read_terminal_colors(term);
        const std::string printed = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "");
        EXPECT_FALSE(colors.has_value());
    }
}

// Only a complete delay is removed: "$<", a number with optional flags, then ">". An unclosed
// "$<2" or one without a number stays as text.
TEST(StripPadding, RemovesDelaysAndKeepsOtherDollars) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
        {"a$<5*/>b", "ab"},
        {"a$<1.5>b", "ab"},
        {"a$<.5>b", "ab"},
        {"a$<2x>b", "a>b"},  // the delay ends at the first character after the number
        {"cost $5", "cost $5"},
        {"a$<x>b", "a$<x>b"},
        {"a$<2", "a$<2"},
        {"end$", "end$"},
        {"$$<3>", "$$<3>"},  // a dollar escapes the next character
    };
    for (const auto& [capability, bytes] : cases) EXPECT_EQ(strip_padding(capability), bytes) << capability;
}

// Puts a failed lookup between two good ones, so state left behind by the failure would show in
// the second result.
TEST(TerminalColors, RepeatedLookupsGiveTheSameEntry) {
    const auto first = read_terminal_colors("linux");
    ASSERT_TRUE(first.has_value());
    ASSERT_FALSE(read_terminal_colors("tavu-no-such-terminal").has_value());
    const auto again = read_terminal_colors("linux");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(first->foreground, again->foreground);
    EXPECT_EQ(first->reset, again->reset);
}

}  // namespace
}  // namespace tavu::test
