#include "supervision/survival_settings.hpp"

#include <algorithm>

#include "base/numbers.hpp"
#include "failure/panic.hpp"
#include "options/environment.hpp"
#include "records/clock_span.hpp"

namespace tavu::test {
namespace {

// Over thirty years: a limit nobody means, and one whose nanoseconds still fit in 64 bits.
constexpr std::uint64_t MOST_SECONDS = 1'000'000'000;

std::string malformed(const char* variable, const std::string& value, const char* wanted) {
    return std::string(variable) + " is `" + value + "`, should be " + wanted + ".";
}

}  // namespace

Duration run_time_limit_under(Duration build_system_timeout) {
    // A tenth of a short time-out, 5 s of a long one: the reports of a run take well under a second.
    const std::chrono::nanoseconds timeout = as_chrono(build_system_timeout);
    const std::chrono::nanoseconds margin = std::min<std::chrono::nanoseconds>(std::chrono::seconds(5), timeout / 10);
    return duration_of(timeout - margin);
}

SurvivalSettings read_survival_settings() {
    SurvivalSettings settings;
    settings.supervise = switched_on_by(ENV_SUPERVISE);
    if (const auto value = environment_text(ENV_TIMEOUT)) {
        const auto nanos = parse_decimal_seconds(*value, MOST_SECONDS);
        if (!nanos || *nanos == 0) panic(malformed(ENV_TIMEOUT, *value, "a number of seconds above 0"));
        settings.test_time_limit = Duration::from_nanos(*nanos);
    } else if (const auto build_system = environment_text(ENV_BUILD_SYSTEM_TIMEOUT)) {
        if (const auto seconds = parse_unsigned(*build_system, MOST_SECONDS); seconds && *seconds > 0) {
            settings.run_time_limit = run_time_limit_under(Duration{*seconds, 0});
        }
    }
    if (const auto value = environment_text(ENV_RETRIES)) {
        const auto retries = parse_unsigned(*value);
        if (!retries) panic(malformed(ENV_RETRIES, *value, "a number"));
        settings.retries = *retries;
    }
    settings.premature_exit_file = environment_text(ENV_PREMATURE_EXIT_FILE);
    return settings;
}

}  // namespace tavu::test
