// Colour on a real terminal: the bytes are exactly what tput prints for the terminal type.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test::testing {
namespace {

// Runs the hardware test program with a terminal as its standard output and compares the whole
// masked report with one built here. The colour sequences expected in it come from tput for the
// same terminal type, or are empty strings where the run must stay uncoloured. Both sides must
// agree byte for byte, line endings included.
std::string tput(const std::string& term, const std::string& capability) {
    std::string out;
    FILE* pipe = popen(("tput -T " + term + " " + capability + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A terminal's output processing turns each newline into carriage return plus newline, so "ok\n"
// is read back as "ok\r\n".
std::string on_terminal(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

ProgramRun run_on_terminal(const std::string& term, std::vector<std::string> args,
                           std::map<std::string, std::optional<std::string>> env = {}) {
    // Set last, so `term` wins over a TERM entry in `env`.
    env.insert_or_assign("TERM", term);
    ProgramLaunch launch{TAVU_HARDWARE_E2E, std::move(args), "hardware_e2e", std::move(env)};
    // try_emplace leaves an existing entry alone, so a value for either variable passed in `env`
    // is kept.
    for (const char* name : {"TAVU_TEST_NOCAPTURE", "TAVU_TEST_THREADS"}) launch.env.try_emplace(name, std::nullopt);
    launch.stdout_is_terminal = true;
    return run_program(launch);
}

// The <time> text stands where the masked output has its duration; the reset follows each of the
// two coloured words.
std::string expected_report(const std::string& yellow, const std::string& green, const std::string& reset) {
    return on_terminal("\nrunning 1 test\ntest generated_compute_exchange_graph_runs_end_to_end ... " + yellow +
                       "ignored, requires exclusive access to a physical K7Q5" + reset + "\n\ntest result: " + green +
                       "ok" + reset +
                       ". 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in <time>s\n\n");
}

class TerminalColour : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalColour, AutoColoursWithTheEntrysSequences) {
    const std::string term = GetParam();
    const ProgramRun run = run_on_terminal(term, {});
    EXPECT_EQ(run.exit_code(), 0);
    // An entry without colours, such as vt100, gives nothing for setaf but still has sgr0, so
    // resets are expected there even around uncoloured words.
    EXPECT_EQ(mask_variable_parts(run.out),
              expected_report(tput(term, "setaf 3"), tput(term, "setaf 2"), tput(term, "sgr0")));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalColour, ::testing::Values("xterm-256color", "vt100", "linux"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names: "xterm-256color" becomes "xterm_256color".
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(TerminalColour, UnknownTerminalTypeGetsNoSequences) {
    // Even a request to always colour yields none, as there is no entry to take sequences from.
    const ProgramRun run = run_on_terminal("no-such-terminal-type", {"--color", "always"});
    EXPECT_EQ(mask_variable_parts(run.out), expected_report("", "", ""));
}

// The terminal library found first is a file that does not load, or a library lacking functions:
// the run goes on uncoloured, as for a type the database does not know, and says nothing of it.
TEST(TerminalColour, UnusableTerminalLibraryGetsNoSequences) {
    TempDirectory not_a_library;
    write_file(not_a_library.path("libtinfo.so.6"), "");
    for (const std::string& directory : {not_a_library.path().string(), std::string(TAVU_INCOMPLETE_TINFO_DIR)}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--color", "always"}}) {
            SCOPED_TRACE(directory + (args.empty() ? "" : " --color always"));
            // This terminal type has colours, so their absence comes from the library that the
            // search path puts first.
            const ProgramRun run = run_on_terminal("xterm-256color", args, {{"LD_LIBRARY_PATH", directory}});
            EXPECT_EQ(run.exit_code(), 0);
            EXPECT_EQ(mask_variable_parts(run.out), expected_report("", "", ""));
            EXPECT_EQ(run.err, "");
        }
    }
}

// Output is a terminal of a colour-capable type here, which leaves --no-capture as the reason for
// the plain report.
TEST(TerminalColour, NoCaptureTurnsAutoColourOff) {
    const ProgramRun run = run_on_terminal("xterm-256color", {"--no-capture"});
    EXPECT_EQ(mask_variable_parts(run.out), expected_report("", "", ""));
}

}  // namespace
}  // namespace tavu::test::testing
