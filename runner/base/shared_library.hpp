// System libraries loaded when a feature first needs them: a test program neither carries them nor
// maps them at start-up, and runs without the feature on a machine that lacks one.
#pragma once

#include <optional>

namespace tavu::test {

// An opened library, whose symbols are looked up by name.
class SharedLibrary {
public:
    // Nothing when the dynamic loader cannot open `soname`.
    [[nodiscard]] static std::optional<SharedLibrary> open(const char* soname);

    // The address of the function or variable `name` as a `Pointer`; false when the library lacks it.
    template <class Pointer>
    [[nodiscard]] bool load(const char* name, Pointer& symbol) const {
        symbol = reinterpret_cast<Pointer>(address_of(name));
        return symbol != nullptr;
    }

    void close() const;

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* address_of(const char* name) const;

    void* handle_;
};

// The symbols of `Library`, a record of pointers that names its library (`Library::SONAME`) and
// looks them up (`bool bind(const SharedLibrary&)`): loaded once, by whichever thread asks first, and
// kept loaded; null when the library or one of its symbols is missing.
template <class Library>
const Library* loaded_library() {
    static const std::optional<Library> loaded = []() -> std::optional<Library> {
        const std::optional<SharedLibrary> library = SharedLibrary::open(Library::SONAME);
        if (!library) return std::nullopt;
        Library symbols;
        if (symbols.bind(*library)) return symbols;
        library->close();
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace tavu::test
