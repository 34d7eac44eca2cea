// Tests that do to the whole process what a C++ test can: end it, crash it, abort it from a thread
// of their own, close or replace its standard streams, change its locale. Each runs beside ordinary
// tests (selected by name per scenario) and must never cost the run its results or its evidence.
//
// Ordering makes the scenarios deterministic. Tests run in byte order of their names: `calm::`
// tests before the `hostile::` ones, `quiet::` tests and the `waits::` sentinel after them. With two
// threads, a hostile test waits at its rendezvous until the test named by TAVU_HOSTILE_WAIT_FOR has
// started: that test takes the slot of the last `calm::` test, so every `calm::` result has been
// reported by then.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <tavu/test.hpp>

namespace {

std::mutex mutex;
std::condition_variable changed;
std::set<std::string> started;
bool hostile_done = false;

void announce_start(const std::string& name) {
    {
        std::lock_guard lock(mutex);
        started.insert(name);
    }
    changed.notify_all();
}

void rendezvous() {
    const char* name = std::getenv("TAVU_HOSTILE_WAIT_FOR");
    if (name == nullptr) return;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started.count(name) != 0; });
}

// Reached only by a hostile test that left the process alive; lets the sentinel end.
void hostile_test_survived() {
    {
        std::lock_guard lock(mutex);
        hostile_done = true;
    }
    changed.notify_all();
}

}  // namespace

namespace calm {
TAVU_TEST(one) { std::printf("calm::one printed this\n"); }
TAVU_TEST(two) { std::cout << "calm::two printed this" << std::endl; }
TAVU_TEST(three) { std::printf("calm::three printed this\n"); }
}  // namespace calm

namespace quiet {
TAVU_TEST(one) {
    announce_start("quiet::one");
    std::printf("quiet::one printed this\n");
}
TAVU_TEST(two) { std::cout << "quiet::two printed this" << std::endl; }
TAVU_BENCH(sums, bench) {
    bench.iter([] {
        unsigned long sum = 0;
        for (unsigned long i = 0; i < 100; ++i) sum += i * i;
        return sum;
    });
}
}  // namespace quiet

namespace waits {
// Runs beside a hostile test that ends the process, so that two tests are running when it ends.
TAVU_TEST(until_the_end) {
    announce_start("waits::until_the_end");
    std::printf("waits::until_the_end printed this\n");
    std::unique_lock lock(mutex);
    changed.wait(lock, [] { return hostile_done; });
}
}  // namespace waits

namespace hostile {

TAVU_TEST(calls_exit) {
    std::printf("hostile::calls_exit printed this\n");
    rendezvous();
    std::exit(0);
}

TAVU_TEST(calls_quick_exit) {
    std::printf("hostile::calls_quick_exit printed this\n");
    rendezvous();
    std::quick_exit(0);
}

TAVU_TEST(writes_through_null) {
    std::printf("hostile::writes_through_null printed this\n");
    rendezvous();
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    hostile_test_survived();
}

TAVU_TEST(aborts) {
    std::printf("hostile::aborts printed this\n");
    rendezvous();
    std::abort();
}

TAVU_TEST(divides_by_zero) {
    std::printf("hostile::divides_by_zero printed this\n");
    rendezvous();
    // Both operands unknown to the compiler, so an integer division instruction traps.
    volatile int numerator = 7;
    volatile int zero = 0;
    volatile int quotient = numerator / zero;
    (void)quotient;
    hostile_test_survived();
}

TAVU_TEST(panics_on_its_thread) {
    std::printf("hostile::panics_on_its_thread printed this\n");
    rendezvous();
    std::thread([] { TAVU_PANIC("panicked on a thread the test started"); }).join();
    hostile_test_survived();
}

struct PanicsWhenDestroyed {
    ~PanicsWhenDestroyed() noexcept(false) { TAVU_PANIC("second panic, from a destructor"); }
};

TAVU_TEST(panics_in_destructor_while_panicking) {
    std::printf("hostile::panics_in_destructor_while_panicking printed this\n");
    rendezvous();
    PanicsWhenDestroyed guard;
    TAVU_PANIC("first panic");
}

// Far deeper than any test thread's stack: each frame keeps a kilobyte the compiler cannot drop.
volatile int deepest = 1 << 30;
int recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth < deepest ? recurse(depth + 1) + frame[0] : frame[0];
}

TAVU_TEST(overflows_its_stack) {
    std::printf("hostile::overflows_its_stack printed this\n");
    rendezvous();
    std::printf("%d\n", recurse(0));
    hostile_test_survived();
}

TAVU_TEST(closes_stdout) {
    std::printf("hostile::closes_stdout printed this\n");
    std::fclose(stdout);
    rendezvous();
    std::printf("hostile::closes_stdout printed after closing\n");
    hostile_test_survived();
}

TAVU_TEST(replaces_stdout_and_restores_it) {
    std::printf("hostile::replaces_stdout_and_restores_it printed this\n");
    const int saved = ::dup(STDOUT_FILENO);
    int sink[2];
    TAVU_ASSERT(saved >= 0 && ::pipe(sink) == 0, "no descriptors to play with");
    ::dup2(sink[1], STDOUT_FILENO);
    // Results of other tests are reported while descriptor 1 is a pipe nobody reads.
    rendezvous();
    ::dup2(saved, STDOUT_FILENO);
    for (const int fd : {saved, sink[0], sink[1]}) ::close(fd);
    hostile_test_survived();
}

TAVU_TEST(replaces_stdout_with_dev_null) {
    std::printf("hostile::replaces_stdout_with_dev_null printed this\n");
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    TAVU_ASSERT(null >= 0, "cannot open /dev/null");
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    rendezvous();
    hostile_test_survived();
}

TAVU_TEST(sets_locale) {
    std::printf("hostile::sets_locale printed this\n");
    // A locale whose decimal separator is a comma.
    TAVU_ASSERT(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr, "the locale de_DE.UTF-8 is not available");
    rendezvous();
    hostile_test_survived();
}

TAVU_TEST(throws_text) {
    std::printf("hostile::throws_text printed this\n");
    rendezvous();
    hostile_test_survived();
    throw "text thrown as the message";
}

}  // namespace hostile
