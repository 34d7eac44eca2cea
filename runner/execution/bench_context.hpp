// What a benchmark body works with: it hands the routine to measure to iter() and may say how many
// bytes one iteration processes. Outside benchmark mode the routine runs exactly once, unmeasured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavu::test {

struct BenchSummary;  // records/test_outcome.hpp

// Keeps the compiler from dropping a computation whose result is otherwise unused.
template <class T>
inline void keep_value(T&& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

class BenchContext {
public:
    enum class Mode { SingleRun, Measuring };

    // Samples of one measurement, at most.
    static constexpr std::size_t MAX_SAMPLES = 50;

    explicit BenchContext(Mode mode) : mode_(mode) {}
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

    // Measures `routine` (in measuring mode) or runs it once (single-run mode).
    template <class F>
    void iter(F&& routine) {
        if (mode_ == Mode::SingleRun) {
            run_once(routine);
            iter_called_ = true;
            return;
        }
        auto repeat = [](void* context, std::uint64_t iterations) {
            auto& measured = *static_cast<std::remove_reference_t<F>*>(context);
            for (std::uint64_t i = 0; i < iterations; ++i) run_once(measured);
        };
        measure(&routine, repeat);
    }

    // Bytes processed by one iteration; gives the summary a throughput.
    void set_bytes(std::uint64_t bytes) { bytes_ = bytes; }

    Mode mode() const { return mode_; }
    bool iter_called() const { return iter_called_; }
    // The summary of the last measurement (measuring mode); a single sample 0 when iter() was never called.
    BenchSummary summary() const;

private:
    using Repeat = void (*)(void* context, std::uint64_t iterations);

    template <class F>
    static void run_once(F& routine) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            routine();
        } else {
            auto result = routine();
            keep_value(result);
        }
    }

    void measure(void* context, Repeat repeat);

    Mode mode_;
    bool iter_called_ = false;
    std::uint64_t bytes_ = 0;
    double samples_[MAX_SAMPLES];  // nanoseconds per iteration, one per sample
    std::size_t sample_count_ = 0;
};

// Median, minimum, maximum and sum of per-iteration samples (nanoseconds), with the throughput in MB/s
// for `bytes` per iteration (0 when no byte count was set). Empty samples give all zeros.
BenchSummary summarize_samples(const double* samples, std::size_t count, std::uint64_t bytes);

}  // namespace tavu::test
