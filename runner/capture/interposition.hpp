// The C library functions the runner interposes (pthread_create, fclose) go on to the next
// definition: the C library's, or a sanitizer runtime's.
#pragma once

#include <pthread.h>

namespace tavu::test::detail {

// The definition of a C library function that one of ours interposes goes on to: a sanitizer
// runtime linked into the program itself (clang's way) has its own hidden by ours, so RTLD_NEXT
// would skip it; it also exports it as `interceptor_name`, which is asked first.
void* next_definition(const char* name, const char* interceptor_name) noexcept;

// Creates a thread past the hook: for the runner's own test threads, which set up their context and
// stack guard themselves.
int create_thread_unhooked(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                           void* argument) noexcept;

}  // namespace tavu::test::detail
