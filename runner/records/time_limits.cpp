/*
 * Picks the warning and critical limits for a kind of test and compares a measured time with them.
 */
#include "records/time_limits.hpp"

namespace tavu::test {

TimeLimits limits_for(TestKind kind, const TimeReporting& reporting) {
    switch (kind) {
        case TestKind::Unit: return reporting.unit;
        case TestKind::Integration: return reporting.integration;
        case TestKind::Doc: return reporting.doc;
        // Fixed limits, since TimeReporting has no entry for this kind.
        case TestKind::Unclassified: return {Duration{60, 0}, Duration{120, 0}};
    }
    return {Duration{60, 0}, Duration{120, 0}};
}

bool at_warn_level(Duration time, const TimeLimits& limits) { return time >= limits.warn; }
// A time equal to the limit already counts.
bool at_critical_level(Duration time, const TimeLimits& limits) { return time >= limits.critical; }

}  // namespace tavu::test
