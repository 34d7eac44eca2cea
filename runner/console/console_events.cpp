/*
 * Turns run events into report writer calls and keeps the counts that the end-of-run summary
 * reads. A result takes the longer path through on_result; the other events store a count, call
 * the writer, or both, and the writer's status is returned unchanged.
 */
#include "console/console_events.hpp"

#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "console/log_line.hpp"

namespace tavu::test {

IoStatus ConsoleEvents::operator()(RunEvent&& event) {
    return std::visit(Overloaded{
                          [&](event::FilteredOut& e) -> IoStatus {
                              state_.filtered_out = e.count;
                              return {};
                          },
                          [&](event::RunStart& e) -> IoStatus {
                              state_.total = e.count;
                              return writer_.on_run_start(e.count, e.shuffle_seed);
                          },
                          [&](event::TestStart& e) -> IoStatus { return writer_.on_test_start(e.descriptor); },
                          [&](event::Timeout& e) -> IoStatus { return writer_.on_timeout(e.descriptor); },
                          [&](event::Result& e) -> IoStatus { return on_result(e.completion); },
                      },
                      event);
}

IoStatus ConsoleEvents::on_result(TestCompletion& completion) {
    if (log_ != nullptr) {
        // A failed log write returns before the writer and the state see the result, so it is not
        // counted.
        if (auto status = log_->write(log_line(completion)); !status) return status;
    }
    if (auto status = writer_.on_result(completion, state_); !status) return status;
    // Comes last because it moves the captured output away, which the writer may still need.
    state_.record_result(completion.descriptor, completion.outcome, std::move(completion.captured_output),
                         completion.attempts());
    return {};
}

}  // namespace tavu::test
