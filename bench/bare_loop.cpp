/*
 * Times a loop that runs `count` threads which do almost nothing, with `at_once` of them unjoined
 * at most. bare_loop passes run_bare_loop to the timer. Each thread pushes its index to the shared
 * IndexQueue just before it returns, and the main loop pops that index, joins the thread and
 * starts the next.
 */
#include "bare_loop.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "programs/runner_thread_calls.hpp"
#include "timing.hpp"

namespace tavu::test::bench {
namespace {

class IndexQueue {
public:
    void push(std::size_t index) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(index);
        }
        ready_.notify_one();
    }
    std::size_t pop() {
        std::unique_lock lock(mutex_);
        // The predicate covers an index pushed before the wait began as well as a spurious wakeup.
        ready_.wait(lock, [this] { return !queue_.empty(); });
        const std::size_t index = queue_.front();
        queue_.erase(queue_.begin());
        return index;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::size_t> queue_;
};

struct BareJob {
    std::size_t index;
    IndexQueue* done;
};

void* plain_worker(void* raw) {
    auto* job = static_cast<BareJob*>(raw);
    job->done->push(job->index);
    return nullptr;
}

void* named_worker(void* raw) {
    make_runner_thread_calls("bench::scenari");
    return plain_worker(raw);
}

void run_bare_loop(std::size_t count, std::size_t at_once, BareWorker worker, std::size_t stack_size) {
    void* (*entry)(void*) = &plain_worker;
    switch (worker) {
        case BareWorker::Plain: break;
        case BareWorker::Named: entry = &named_worker; break;
    }
    IndexQueue done;
    // Both vectors get their full size here, so the element addresses given to pthread_create stay
    // valid. The loop joins every thread before `done` and `jobs` go out of scope.
    std::vector<BareJob> jobs(count);
    std::vector<pthread_t> threads(count);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    std::size_t next = 0;
    std::size_t running = 0;
    while (next < count || running > 0) {
        while (running < at_once && next < count) {
            jobs[next] = BareJob{next, &done};
            pthread_create(&threads[next], &attributes, entry, &jobs[next]);
            ++next;
            ++running;
        }
        // Threads are joined in the order they finish: thread 1 can be joined before thread 0.
        pthread_join(threads[done.pop()], nullptr);
        --running;
    }
    pthread_attr_destroy(&attributes);
}

}  // namespace

Figure bare_loop(std::size_t count, std::size_t at_once, BareWorker worker, std::size_t stack_size) {
    return micros_per_test(timing_of([] { return 0; }, [&](int) { run_bare_loop(count, at_once, worker, stack_size); }),
                           count);
}

}  // namespace tavu::test::bench
