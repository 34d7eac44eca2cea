// The baseline of the whole-program benchmark: what a program that runs 10,000 trivial tests on a
// fresh thread each (two at a time, with the runner's stack size) and prints a line per test costs.
// With --named each thread first names itself and sets a signal stack, as the runner's test threads do.
#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "runner_thread_calls.hpp"

namespace {

constexpr std::size_t TEST_COUNT = 10'000;           // as the trivial suite
constexpr std::size_t AT_ONCE = 2;                   // as the suite's --test-threads 2
constexpr std::size_t STACK_SIZE = 2 * 1024 * 1024;  // the runner's default worker stack

std::mutex mutex;
std::condition_variable ready;
std::deque<std::size_t> finished;

bool named = false;

void* worker(void* raw) {
    const auto index = reinterpret_cast<std::size_t>(raw);
    if (named) tavu::test::bench::make_runner_thread_calls("bench::trivial:");
    {
        std::lock_guard lock(mutex);
        finished.push_back(index);
    }
    ready.notify_one();
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    named = argc == 2 && std::strcmp(argv[1], "--named") == 0;
    std::vector<pthread_t> threads(TEST_COUNT);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, STACK_SIZE);
    std::printf("\nrunning %zu tests\n", TEST_COUNT);
    std::size_t next = 0;
    std::size_t running = 0;
    while (next < TEST_COUNT || running > 0) {
        while (running < AT_ONCE && next < TEST_COUNT) {
            pthread_create(&threads[next], &attributes, &worker, reinterpret_cast<void*>(next));
            ++next;
            ++running;
        }
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [] { return !finished.empty(); });
            index = finished.front();
            finished.pop_front();
        }
        pthread_join(threads[index], nullptr);
        --running;
        std::printf("test bench::trivial::test_%05zu ... ok\n", index);
    }
    pthread_attr_destroy(&attributes);
    std::printf("\ntest result: ok. %zu passed; 0 failed; 0 ignored; 0 measured; 0 filtered out\n\n", TEST_COUNT);
    return 0;
}
