// Stack overflow detection: a fault inside the guard area below a thread's stack is reported as an
// overflow of that thread's stack before the process aborts. The handler runs on an alternate signal
// stack, since the thread's own stack is exhausted.
#include "failure/stack_overflow.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include "base/numbers.hpp"
#include "capture/thread_hooks.hpp"
#include "capture/thread_identity.hpp"
#include "output/fd_write.hpp"
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

// Addresses whose fault means the stack ran out; empty when not known.
struct GuardArea {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
};

thread_local GuardArea tls_guard_area;
// For a thread whose guard area is looked up only when it faults: an address inside its stack.
thread_local std::uintptr_t tls_stack_marker = 0;

std::atomic<bool> detection_on{false};

constexpr std::size_t SIGNAL_STACK_BYTES = 64 * 1024;
// Below the main thread's stack the kernel keeps a gap that no mapping may enter.
constexpr std::uintptr_t MAIN_THREAD_GUARD_GAP = 1024 * 1024;

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Mappings of one size kept for the next taker: mapping and unmapping one for every short-lived
// test thread costs about as much as the thread itself, since unmapping in a process with several
// threads running interrupts them all.
class KeptMappings {
public:
    // Beyond this many the rest are unmapped (see the pools below).
    static constexpr std::size_t KEPT_AT_MOST = 64;

    // A kept mapping of `size` bytes, or nullptr.
    void* take(std::size_t size) noexcept {
        std::lock_guard lock(mutex_);
        if (kept_count_ == 0 || size != size_) return nullptr;
        return kept_[--kept_count_];
    }
    // Keeps a mapping of `size` bytes, or unmaps it when the pool is full or holds another size.
    void give(void* mapping, std::size_t size) noexcept {
        {
            std::lock_guard lock(mutex_);
            if (kept_count_ == 0) size_ = size;
            if (kept_count_ < KEPT_AT_MOST && size == size_) {
                kept_[kept_count_++] = mapping;
                return;
            }
        }
        ::munmap(mapping, size);
    }

private:
    std::mutex mutex_;
    void* kept_[KEPT_AT_MOST] = {};
    std::size_t kept_count_ = 0;
    std::size_t size_ = 0;
};

struct KeptPools {
    KeptMappings signal_stacks;
    KeptMappings joined_thread_stacks;
};

// Never destroyed: threads may still end while the process exits.
KeptPools& kept_pools() noexcept {
    alignas(KeptPools) static unsigned char storage[sizeof(KeptPools)];
    static KeptPools* const pools = ::new (static_cast<void*>(storage)) KeptPools();
    return *pools;
}

// A fresh mapping of `size` bytes whose page at each of `guards` (offsets) is inaccessible, or nullptr.
void* map_with_guards(std::size_t size, std::initializer_list<std::size_t> guards) noexcept {
    void* const mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    for (const std::size_t guard : guards) ::mprotect(static_cast<char*>(mapping) + guard, page_size(), PROT_NONE);
    return mapping;
}

// A signal stack: a guard page, then SIGNAL_STACK_BYTES. Threads the hook created keep one from
// here while they run; at most KEPT_AT_MOST of them stay mapped when those threads end.
std::size_t signal_stack_mapping_size() noexcept { return page_size() + SIGNAL_STACK_BYTES; }
void* take_signal_stack() noexcept {
    void* const kept = kept_pools().signal_stacks.take(signal_stack_mapping_size());
    return kept != nullptr ? kept : map_with_guards(signal_stack_mapping_size(), {0});
}
void give_signal_stack(void* mapping) noexcept {
    kept_pools().signal_stacks.give(mapping, signal_stack_mapping_size());
}

// The stacks of a joined thread: a signal stack as above, then a guard page and the thread stack,
// rounded up to whole pages (the thread stack ends at the mapping's end). The pages a thread touched
// stay resident with its slot for the next one, which is bounded: a slot is taken only when none is
// kept, and at most two per test thread are in use at once (a run joins the thread of a finished
// test after it started the next one), so the pool holds no more slots than twice the
// thread count (and at most KEPT_AT_MOST), each no more than its stack size, and a run's tests
// touch a few pages of theirs.
std::size_t thread_stack_offset() noexcept { return signal_stack_mapping_size() + page_size(); }
// A page's size is a power of two.
std::size_t round_to_pages(std::size_t bytes) noexcept { return (bytes + page_size() - 1) & ~(page_size() - 1); }
std::size_t slot_size(std::size_t stack_size) noexcept { return thread_stack_offset() + round_to_pages(stack_size); }

bool on_main_thread() { return detail::current_tid() == static_cast<long>(::getpid()); }

GuardArea guard_area_of_calling_thread() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
    void* stack_low = nullptr;
    std::size_t stack_size = 0;
    std::size_t guard_size = 0;
    const bool known = pthread_attr_getstack(&attributes, &stack_low, &stack_size) == 0 &&
                       pthread_attr_getguardsize(&attributes, &guard_size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known) return {};
    const auto low = reinterpret_cast<std::uintptr_t>(stack_low);
    if (on_main_thread()) {
        // The main stack's lower end is where it may grow to; a fault just above it counts too.
        const std::uintptr_t below = std::min(low, MAIN_THREAD_GUARD_GAP);
        return {low - below, low + page_size()};
    }
    // A thread on a stack of its caller's making has no guard area; a fault below it is not ours to judge.
    if (guard_size == 0) return {};
    return {low - std::min(low, static_cast<std::uintptr_t>(guard_size)), low};
}

// Reads the process's memory map (async-signal-safe: only open, read and close) and tells whether
// `address` lies in an inaccessible mapping directly below the mapping that holds `stack_marker`,
// i.e. in the guard area of that stack. Looking this up at the fault spares every thread the cost
// of finding its stack bounds when it starts (pthread_getattr_np also queries the thread's CPU set).
class MemoryMapReader {
public:
    MemoryMapReader() noexcept : fd_(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}
    ~MemoryMapReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryMapReader(const MemoryMapReader&) = delete;
    MemoryMapReader& operator=(const MemoryMapReader&) = delete;

    struct Mapping {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        bool accessible = false;  // readable, writable or executable
    };

    // The next mapping in address order; false at the end or on an unreadable line.
    bool next(Mapping& mapping) noexcept {
        if (fd_ < 0) return false;
        // A line starts "start-end perms ...": only its start is parsed, the rest is skipped.
        mapping.start = hex();
        if (!take('-')) return false;
        mapping.end = hex();
        if (!take(' ')) return false;
        mapping.accessible = false;
        for (int i = 0; i < 3; ++i) {
            const int c = peek();
            if (c < 0) return false;
            if (c != '-') mapping.accessible = true;
            ++position_;
        }
        while (true) {
            const int c = peek();
            if (c < 0) return mapping.end > mapping.start;
            ++position_;
            if (c == '\n') return mapping.end > mapping.start;
        }
    }

private:
    int peek() noexcept {
        if (position_ == filled_) {
            const ssize_t count = ::read(fd_, buffer_, sizeof buffer_);
            if (count <= 0) return -1;
            filled_ = static_cast<std::size_t>(count);
            position_ = 0;
        }
        return static_cast<unsigned char>(buffer_[position_]);
    }
    bool take(char expected) noexcept {
        if (peek() != expected) return false;
        ++position_;
        return true;
    }
    std::uintptr_t hex() noexcept {
        std::uintptr_t value = 0;
        for (int c = peek(); c >= 0; c = peek()) {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (digit < 0) break;
            value = value * 16 + static_cast<std::uintptr_t>(digit);
            ++position_;
        }
        return value;
    }

    int fd_;
    char buffer_[4096];  // one page, on the signal stack: small beside it
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

bool in_guard_below_stack(std::uintptr_t address, std::uintptr_t stack_marker) noexcept {
    MemoryMapReader maps;
    MemoryMapReader::Mapping below;
    MemoryMapReader::Mapping mapping;
    while (maps.next(mapping)) {
        if (stack_marker >= mapping.start && stack_marker < mapping.end) {
            return below.end == mapping.start && !below.accessible && address >= below.start && address < below.end;
        }
        below = mapping;
    }
    return false;
}

// A thread created through the hook runs its start routine inside this frame: its stack is guarded
// for as long as it runs.
void* run_guarded(void* (*start)(void*), void* argument) {
    const detail::ThreadStackGuard guard(detail::ThreadStackGuard::Thread::CreatedByHook);
    return start(argument);
}

}  // namespace

namespace detail {

void enable_stack_overflow_detection() noexcept {
    static std::once_flag once;
    std::call_once(once, [] {
        // Lives as long as the thread that enables it (normally the main thread) and is never taken
        // back: built in static storage, so no destructor runs at exit and no heap block is left behind.
        alignas(ThreadStackGuard) static unsigned char guard_storage[sizeof(ThreadStackGuard)];
        ::new (static_cast<void*>(guard_storage)) ThreadStackGuard();
        set_thread_start_wrapper(&run_guarded);
        detection_on.store(true);
    });
}

bool stack_overflow_detection_installed() noexcept { return detection_on.load(); }

bool is_stack_overflow(std::uintptr_t address) noexcept {
    const GuardArea guard = tls_guard_area;
    return guard.low < guard.high ? address >= guard.low && address < guard.high
                                  : tls_stack_marker != 0 && in_guard_below_stack(address, tls_stack_marker);
}

void report_overflow_and_abort() noexcept {
    const int err = runner_stderr_fd();
    write_to_fd(err, "\nthread '");
    write_to_fd(err, thread_display_name("<unknown>"));
    write_to_fd(err, "' (");
    DecimalText tid(static_cast<std::uint64_t>(current_tid()));
    write_to_fd(err, tid.view());
    write_to_fd(err, ") has overflowed its stack\nfatal runtime error: stack overflow, aborting\n");
    std::abort();
}

namespace {

// Records where the calling thread's stack is: this frame lies near the top of a stack the thread
// library made, so its guard area is found at a fault.
[[gnu::noinline]] void mark_created_thread_stack() noexcept {
    const char marker = 0;
    tls_stack_marker = reinterpret_cast<std::uintptr_t>(&marker);
}

// Makes `mapping` the calling thread's alternate signal stack; false when the thread keeps the one
// it has (a sanitizer runtime gives its threads their own) or the call failed.
bool install_signal_stack(void* mapping) noexcept {
    stack_t signal_stack{};
    signal_stack.ss_sp = static_cast<char*>(mapping) + page_size();
    signal_stack.ss_size = SIGNAL_STACK_BYTES;
    // Set and query in one call: a new thread rarely has one already.
    stack_t previous{};
    if (sigaltstack(&signal_stack, &previous) != 0) return false;
    if ((previous.ss_flags & SS_DISABLE) == 0 && previous.ss_size >= SIGNAL_STACK_BYTES / 2) {
        sigaltstack(&previous, nullptr);
        return false;
    }
    return true;
}

}  // namespace

ThreadStackGuard::ThreadStackGuard(Thread thread) noexcept {
    if (thread == Thread::Any) {
        tls_guard_area = guard_area_of_calling_thread();
    } else {
        mark_created_thread_stack();
    }
    void* const mapping = take_signal_stack();
    if (mapping == nullptr) return;
    if (!install_signal_stack(mapping)) {
        give_signal_stack(mapping);
        return;
    }
    signal_stack_mapping_ = mapping;
}

ThreadStackGuard::~ThreadStackGuard() {
    tls_guard_area = {};
    tls_stack_marker = 0;
    if (signal_stack_mapping_ == nullptr) return;
    void* const ours = static_cast<char*>(signal_stack_mapping_) + page_size();
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    stack_t previous{};
    if (sigaltstack(&disabled, &previous) != 0) return;
    // One put in place of ours by the thread's own code goes back; ours is off either way.
    if (previous.ss_sp != ours) sigaltstack(&previous, nullptr);
    give_signal_stack(signal_stack_mapping_);
}

JoinedThreadStacks JoinedThreadStacks::take(std::size_t stack_size) noexcept {
    const std::size_t size = slot_size(stack_size);
    void* slot = kept_pools().joined_thread_stacks.take(size);
    if (slot == nullptr) slot = map_with_guards(size, {0, signal_stack_mapping_size()});
    return slot != nullptr ? JoinedThreadStacks(slot, stack_size) : JoinedThreadStacks();
}

JoinedThreadStacks::JoinedThreadStacks(JoinedThreadStacks&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)), stack_size_(other.stack_size_) {}

JoinedThreadStacks& JoinedThreadStacks::operator=(JoinedThreadStacks&& other) noexcept {
    if (this != &other) {
        if (slot_ != nullptr) kept_pools().joined_thread_stacks.give(slot_, slot_size(stack_size_));
        slot_ = std::exchange(other.slot_, nullptr);
        stack_size_ = other.stack_size_;
    }
    return *this;
}

JoinedThreadStacks::~JoinedThreadStacks() {
    if (slot_ != nullptr) kept_pools().joined_thread_stacks.give(slot_, slot_size(stack_size_));
}

void* JoinedThreadStacks::stack_low() const noexcept {
    // The stack's top is the mapping's end, whatever the size: the bytes below a size that is not
    // a whole number of pages lie between it and the guard.
    return static_cast<char*>(slot_) + slot_size(stack_size_) - stack_size_;
}

void guard_joined_thread(void* slot) noexcept {
    if (slot == nullptr) {
        mark_created_thread_stack();
        return;
    }
    const auto guard = reinterpret_cast<std::uintptr_t>(slot) + signal_stack_mapping_size();
    tls_guard_area = {guard, guard + page_size()};
    // Whether ours went in or the thread kept its own, the creator gives it back after the join.
    if (stack_overflow_detection_installed()) static_cast<void>(install_signal_stack(slot));
}

}  // namespace detail
}  // namespace tavu::test
