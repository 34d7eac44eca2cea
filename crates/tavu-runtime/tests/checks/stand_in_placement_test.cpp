#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

namespace fs = std::filesystem;

// Stand-ins recognise each other by this text inside the program.
const std::string NEW_STAND_IN = std::string(
    "\x7f"
    "ELF new stand-in\0TAVU_K7Q5_RUNNER_STAND_IN_MARKER\0",
    51);
// Both samples are 51 bytes: 17 up to the first NUL, that NUL, 32 of marker and a closing NUL. The
// length is given because converting the bare literal would stop at the first NUL and lose the
// marker.
const std::string OLD_STAND_IN = std::string(
    "\x7f"
    "ELF old stand-in\0TAVU_K7Q5_RUNNER_STAND_IN_MARKER\0",
    51);
const std::string REAL_RUNNER =
    "\x7f"
    "ELF the real runner, built elsewhere\n";

// A workspace with a freshly built stand-in and a runner path, run through the placement script.
class Placement : public ::testing::Test {
protected:
    // The runner's parent directories are not created here, so a test that skips make_runner_dir()
    // also checks that the script makes them.
    Placement() : runner_(dir_.path() / "target" / "debug" / "tavu-hardware-e2e") {
        write_file(built_, NEW_STAND_IN, 0755);
    }

    void place() const {
        const std::string command = std::string("'") + TAVU_CMAKE_COMMAND + "' -DSTAND_IN='" + built_.string() +
                                    "' -DRUNNER_PATH='" + runner_.string() + "' -P '" + TAVU_STAND_IN_SCRIPT +
                                    "' >/dev/null";
        const int status = std::system(command.c_str());
        // A failed ASSERT_TRUE returns from place() only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    }

    // Everything in the runner's directory: no staging left behind.
    std::set<std::string> runner_dir_entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(runner_.parent_path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    void make_runner_dir() const { fs::create_directories(runner_.parent_path()); }

    // Declared first because built_ and runner_ are initialised from it.
    TempDirectory dir_;
    fs::path built_ = dir_.path() / "k7q5_stand_in";
    fs::path runner_;
};

TEST_F(Placement, PutsTheStandInWhereNothingIs) {
    place();
    EXPECT_EQ(read_file(runner_), NEW_STAND_IN);
    EXPECT_EQ(fs::status(runner_).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(runner_dir_entries(), std::set<std::string>{"tavu-hardware-e2e"});
}

TEST_F(Placement, ReplacesAnEarlierStandIn) {
    make_runner_dir();
    write_file(runner_, OLD_STAND_IN, 0755);
    place();
    EXPECT_EQ(read_file(runner_), NEW_STAND_IN);
    EXPECT_EQ(runner_dir_entries(), std::set<std::string>{"tavu-hardware-e2e"});
}

TEST_F(Placement, NeverTouchesARealRunner) {
    make_runner_dir();
    write_file(runner_, REAL_RUNNER, 0700);
    place();
    EXPECT_EQ(read_file(runner_), REAL_RUNNER);
    EXPECT_EQ(fs::status(runner_).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(runner_dir_entries(), std::set<std::string>{"tavu-hardware-e2e"});
}

TEST_F(Placement, LeavesADirectoryAtTheRunnerPathAlone) {
    fs::create_directories(runner_ / "inside");
    place();
    EXPECT_TRUE(fs::is_directory(runner_ / "inside"));
}

}  // namespace
}  // namespace tavu::test
