/*
 * Finds the function behind an interposed one with dlsym, and creates threads through the
 * pthread_create found that way.
 */
#include "capture/interposition.hpp"

#include <dlfcn.h>

#include <cerrno>

namespace tavu::test::detail {
namespace {

using PthreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

PthreadCreateFn next_pthread_create() {
    // Past a sanitizer's own, its threads would go unregistered.
    static const auto next =
        reinterpret_cast<PthreadCreateFn>(next_definition("pthread_create", "__interceptor_pthread_create"));
    // The static keeps the result, a null one included, so the lookup runs once per process.
    return next;
}

}  // namespace

void* next_definition(const char* name, const char* interceptor_name) noexcept {
    if (void* sanitizer = dlsym(RTLD_DEFAULT, interceptor_name)) return sanitizer;
    return dlsym(RTLD_NEXT, name);
}

int create_thread_unhooked(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                           void* argument) noexcept {
    const PthreadCreateFn next = next_pthread_create();
    // pthread_create returns its error code, so callers see a missing definition as an ordinary
    // failed creation.
    return next == nullptr ? EAGAIN : next(thread, attributes, start, argument);
}

}  // namespace tavu::test::detail
