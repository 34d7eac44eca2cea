/*
 * Spreads the events of one test run over a list of report writers, in list order and on the
 * caller's thread. Ordinary events share one loop that stops at the first error, while the end of
 * the run has its own loop because it also carries a success answer. The object owns its writers
 * and destroys them with itself. List order matters: it decides who sees an event before an error
 * and whose answer counts at the end.
 */
#include "report/forwarding_writer.hpp"

#include <utility>

namespace tavu::test {
namespace {

class ForwardingWriter final : public ReportWriter {
public:
    explicit ForwardingWriter(std::vector<std::unique_ptr<ReportWriter>> writers) : writers_(std::move(writers)) {}

    IoStatus on_discovery_start() override {
        return each([&](ReportWriter& writer) { return writer.on_discovery_start(); });
    }
    IoStatus on_test_discovered(const TestDescriptor& descriptor, std::string_view kind) override {
        return each([&](ReportWriter& writer) { return writer.on_test_discovered(descriptor, kind); });
    }
    IoStatus on_discovery_finish(const DiscoveryState& state) override {
        return each([&](ReportWriter& writer) { return writer.on_discovery_finish(state); });
    }
    IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
        return each([&](ReportWriter& writer) { return writer.on_run_start(test_count, shuffle_seed); });
    }
    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        return each([&](ReportWriter& writer) { return writer.on_test_start(descriptor); });
    }
    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        return each([&](ReportWriter& writer) { return writer.on_timeout(descriptor); });
    }
    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState& state) override {
        return each([&](ReportWriter& writer) { return writer.on_result(completion, state); });
    }
    RunFinish on_run_finish(const ConsoleRunState& state) override {
        // Stays empty until a writer has answered, which tells "no answer yet" apart from an
        // answer of false.
        std::optional<bool> succeeded;
        for (const std::unique_ptr<ReportWriter>& writer : writers_) {
            RunFinish finished = writer->on_run_finish(state);
            // An error outranks answers already collected: if the first writer says true and the
            // second fails, the caller gets the error.
            if (!finished) return finished;
            // Later writers are still called so they can finish their reports, but their answers
            // are dropped: true followed by false gives true.
            if (!succeeded) succeeded = *finished;
        }
        // The fallback is reached only with an empty list of writers; the run then succeeds when
        // no test failed.
        return succeeded.value_or(state.failed == 0);
    }

private:
    // The callable runs before this returns, so the lambdas above may capture their arguments by
    // reference. A version that queued events would have to copy them first.
    template <class Event>
    IoStatus each(Event&& event) {
        for (const std::unique_ptr<ReportWriter>& writer : writers_) {
            // With three writers and an error in the second, the first has already handled the
            // event and the third never sees it. Nothing is undone in the first.
            if (IoStatus status = event(*writer); !status) return status;
        }
        return {};
    }

    // In call order; the list is set at construction and does not change afterwards.
    std::vector<std::unique_ptr<ReportWriter>> writers_;
};

}  // namespace

std::unique_ptr<ReportWriter> forward_to_all(std::vector<std::unique_ptr<ReportWriter>> writers) {
    return std::make_unique<ForwardingWriter>(std::move(writers));
}

}  // namespace tavu::test
