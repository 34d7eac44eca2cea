// Reading the environment variables that steer a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavu::test {

// Environment variable names of the command line's settings, fixed for the whole project (the
// backtrace mode is read where panics are reported).
inline constexpr const char* ENV_UNSTABLE = "TAVU_TEST_UNSTABLE";
inline constexpr const char* ENV_NOCAPTURE = "TAVU_TEST_NOCAPTURE";
inline constexpr const char* ENV_SHUFFLE = "TAVU_TEST_SHUFFLE";
inline constexpr const char* ENV_SHUFFLE_SEED = "TAVU_TEST_SHUFFLE_SEED";
inline constexpr const char* ENV_TIME_UNIT = "TAVU_TEST_TIME_UNIT";
inline constexpr const char* ENV_TIME_INTEGRATION = "TAVU_TEST_TIME_INTEGRATION";
inline constexpr const char* ENV_TIME_DOC = "TAVU_TEST_TIME_DOC";
inline constexpr const char* ENV_THREADS = "TAVU_TEST_THREADS";
inline constexpr const char* ENV_MIN_STACK = "TAVU_MIN_STACK";

// The variable's value when it is set and its value is valid UTF-8; nothing otherwise
// (a value that is not text counts as unset).
std::optional<std::string> environment_text(const char* name);

}  // namespace tavu::test
