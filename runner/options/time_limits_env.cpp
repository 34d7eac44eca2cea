/*
 * Finds the warn and critical limits for one test kind. read_time_limits maps the kind to its
 * variable and reads it, falling back to the default limits when there is no variable or no value.
 * A value that is present goes through parse_time_limits, whose error text becomes the panic
 * message.
 */
#include "options/time_limits_env.hpp"

#include "base/numbers.hpp"
#include "failure/panic.hpp"
#include "options/environment.hpp"
#include "options/run_options.hpp"

namespace tavu::test {

Result<TimeLimits, std::string> parse_time_limits(std::string_view variable, std::string_view value) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
        return Err("Duration variable " + std::string(variable) +
                   " expected to have 2 numbers separated by comma, but got " + std::string(value));
    }
    // For "60,100" the halves are "60" and "100". Later commas stay in the second half, so "1,2,3"
    // gives "1" and "2,3".
    const std::string_view halves[] = {value.substr(0, comma), value.substr(comma + 1)};
    std::uint64_t millis[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto number = parse_unsigned(halves[i]);
        if (!number) {
            return Err("Duration value in variable " + std::string(variable) + " is expected to be a number, but got " +
                       std::string(halves[i]));
        }
        millis[i] = *number;
    }
    // Equal limits are accepted: "100,100" passes, "101,100" does not.
    if (millis[0] > millis[1])
        return Err(std::string("Test execution warn time should be less or equal to the critical time"));
    return TimeLimits{Duration::from_millis(millis[0]), Duration::from_millis(millis[1])};
}

namespace {

const char* time_limit_variable(TestKind kind) {
    switch (kind) {
        case TestKind::Unit: return ENV_TIME_UNIT;
        case TestKind::Integration: return ENV_TIME_INTEGRATION;
        case TestKind::Doc: return ENV_TIME_DOC;
        // Null makes read_time_limits return the default before it reads the environment.
        case TestKind::Unclassified: return nullptr;
    }
    return nullptr;
}

}  // namespace

TimeLimits read_time_limits(TestKind kind) {
    const TimeLimits fallback = limits_for(kind, TimeReporting{});
    const char* variable = time_limit_variable(kind);
    if (variable == nullptr) return fallback;
    const std::optional<std::string> value = environment_text(variable);
    if (!value) return fallback;
    auto limits = parse_time_limits(variable, *value);
    if (!limits) panic(std::move(limits).error());
    return *limits;
}

}  // namespace tavu::test
