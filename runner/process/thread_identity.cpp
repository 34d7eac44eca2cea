#include "tavu/process/thread_identity.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace tavu::test {
namespace {

thread_local std::string tls_thread_name;
// A plain copy of where the name is, readable from a signal handler.
thread_local const char* tls_thread_name_data = nullptr;
thread_local std::size_t tls_thread_name_size = 0;

// The kernel keeps 15 bytes of a thread's name plus the terminator.
constexpr std::size_t KERNEL_THREAD_NAME_BYTES = 15;

}  // namespace

const std::string& current_thread_name() { return tls_thread_name; }

void set_current_thread_name(std::string name) {
    tls_thread_name_data = nullptr;
    tls_thread_name = std::move(name);
    tls_thread_name_size = tls_thread_name.size();
    tls_thread_name_data = tls_thread_name.data();
    // Debuggers and process listings show the kernel's copy.
    const std::string kernel_name = tls_thread_name.substr(0, KERNEL_THREAD_NAME_BYTES);
    pthread_setname_np(pthread_self(), kernel_name.c_str());
}

namespace detail {

long current_tid() noexcept { return static_cast<long>(::syscall(SYS_gettid)); }

std::string_view thread_display_name(std::string_view fallback) noexcept {
    if (tls_thread_name_data != nullptr && tls_thread_name_size > 0) {
        return {tls_thread_name_data, tls_thread_name_size};
    }
    if (current_tid() == static_cast<long>(::getpid())) return "main";
    return fallback;
}

}  // namespace detail
}  // namespace tavu::test
