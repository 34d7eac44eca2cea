// Reading the environment variables that steer a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "failure/panic_report.hpp"

namespace tavu::test {

// Environment variable names of the command line's settings, fixed for the whole project (the
// backtrace mode, ENV_BACKTRACE, is read where panics are reported).
inline constexpr const char* ENV_UNSTABLE = "TAVU_TEST_UNSTABLE";
inline constexpr const char* ENV_NOCAPTURE = "TAVU_TEST_NOCAPTURE";
inline constexpr const char* ENV_SHUFFLE = "TAVU_TEST_SHUFFLE";
inline constexpr const char* ENV_SHUFFLE_SEED = "TAVU_TEST_SHUFFLE_SEED";
inline constexpr const char* ENV_TIME_UNIT = "TAVU_TEST_TIME_UNIT";
inline constexpr const char* ENV_TIME_INTEGRATION = "TAVU_TEST_TIME_INTEGRATION";
inline constexpr const char* ENV_TIME_DOC = "TAVU_TEST_TIME_DOC";
inline constexpr const char* ENV_THREADS = "TAVU_TEST_THREADS";
inline constexpr const char* ENV_MIN_STACK = "TAVU_MIN_STACK";

// The sharding protocol of build systems with remote execution and of CI set-ups: a run keeps
// shard TEST_SHARD_INDEX (0-based) of TEST_TOTAL_SHARDS, and touches TEST_SHARD_STATUS_FILE to say
// that it did. Their names are theirs, not ours.
inline constexpr const char* ENV_TOTAL_SHARDS = "TEST_TOTAL_SHARDS";
inline constexpr const char* ENV_SHARD_INDEX = "TEST_SHARD_INDEX";
inline constexpr const char* ENV_SHARD_STATUS_FILE = "TEST_SHARD_STATUS_FILE";

// Report files a run writes beside its console report. A build system's test wrapper names the
// place of its JUnit file with XML_OUTPUT_FILE; ours wins when both are set.
inline constexpr const char* ENV_JUNIT_FILE = "TAVU_TEST_JUNIT_FILE";
inline constexpr const char* ENV_JSON_FILE = "TAVU_TEST_JSON_FILE";
inline constexpr const char* ENV_XML_OUTPUT_FILE = "XML_OUTPUT_FILE";
// Views of a run beside its reports: a page for people, a trace for trace viewers.
inline constexpr const char* ENV_HTML_FILE = "TAVU_TEST_HTML_FILE";
inline constexpr const char* ENV_TRACE_FILE = "TAVU_TEST_TRACE_FILE";

// The name filter of a build system's test command (`--test_filter`); its name is the build system's.
inline constexpr const char* ENV_BUILD_SYSTEM_FILTER = "TESTBRIDGE_TEST_ONLY";

// Runs that survive their tests: a run in a worker process watched by the first one, a time limit
// per test (seconds), and how many more times a failed test runs.
inline constexpr const char* ENV_SUPERVISE = "TAVU_TEST_SUPERVISE";
inline constexpr const char* ENV_TIMEOUT = "TAVU_TEST_TIMEOUT";
inline constexpr const char* ENV_RETRIES = "TAVU_TEST_RETRIES";
// Set by a supervising run for its worker process: the descriptors of its channel. Not for people.
inline constexpr const char* ENV_WORKER = "TAVU_TEST_WORKER";
// A build system's time-out of the whole program (seconds) and the file that says a test ended
// early unless it removed it; their names are the build system's.
inline constexpr const char* ENV_BUILD_SYSTEM_TIMEOUT = "TEST_TIMEOUT";
inline constexpr const char* ENV_PREMATURE_EXIT_FILE = "TEST_PREMATURE_EXIT_FILE";

// Adds each test's kind to a JSON listing, for tools that file tests by kind (CTest discovery).
inline constexpr const char* ENV_LIST_KIND = "TAVU_TEST_LIST_KIND";

// Every variable that steers a run or a listing: what a launcher clears to run a program as the
// command line alone says.
inline constexpr const char* RUN_VARIABLES[] = {
    ENV_UNSTABLE,
    ENV_NOCAPTURE,
    ENV_SHUFFLE,
    ENV_SHUFFLE_SEED,
    ENV_TIME_UNIT,
    ENV_TIME_INTEGRATION,
    ENV_TIME_DOC,
    ENV_THREADS,
    ENV_MIN_STACK,
    ENV_BACKTRACE,
    ENV_TOTAL_SHARDS,
    ENV_SHARD_INDEX,
    ENV_SHARD_STATUS_FILE,
    ENV_JUNIT_FILE,
    ENV_JSON_FILE,
    ENV_XML_OUTPUT_FILE,
    ENV_LIST_KIND,
    ENV_HTML_FILE,
    ENV_TRACE_FILE,
    ENV_BUILD_SYSTEM_FILTER,
    ENV_SUPERVISE,
    ENV_TIMEOUT,
    ENV_RETRIES,
    ENV_WORKER,
    ENV_BUILD_SYSTEM_TIMEOUT,
    ENV_PREMATURE_EXIT_FILE,
};

// The variable's value when it is set and its value is valid UTF-8; nothing otherwise
// (a value that is not text counts as unset).
std::optional<std::string> environment_text(const char* name);

// Whether a variable switches something on: set to anything but "0", even to nothing.
bool switched_on_by(const char* name);

}  // namespace tavu::test
