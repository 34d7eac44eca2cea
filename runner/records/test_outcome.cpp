/*
 * Decides which outcomes fail a test; exceeding the time limit does, being ignored or measured
 * does not.
 */
#include "records/test_outcome.hpp"

namespace tavu::test {

bool is_failure(const TestOutcome& outcome) {
    return std::holds_alternative<outcome::Failed>(outcome) ||
           std::holds_alternative<outcome::FailedWithMessage>(outcome) ||
           std::holds_alternative<outcome::TimeLimitExceeded>(outcome);
}

}  // namespace tavu::test
