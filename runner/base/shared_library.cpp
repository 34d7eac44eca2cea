#include "base/shared_library.hpp"

#include <dlfcn.h>

namespace tavu::test {

std::optional<SharedLibrary> SharedLibrary::open(const char* soname) {
    // Bound now: a library whose own dependencies are incomplete fails here, not at a later call.
    // Local: its names never stand in for a test program's own.
    void* const handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    return SharedLibrary(handle);
}

void SharedLibrary::close() const { ::dlclose(handle_); }

void* SharedLibrary::address_of(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace tavu::test
