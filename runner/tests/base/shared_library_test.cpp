/*
 * Tests loading a shared library at run time through small structs that each name a library and
 * fill their pointers in bind(), with static counters showing whether bind() ran again or at all.
 */
#include "base/shared_library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavu::test {
namespace {

// A function of the maths library and the variable it writes, as the terminal library's are.
struct LibM {
    static constexpr const char* SONAME = "libm.so.6";
    static inline int binds = 0;

    double (*lgamma)(double) = nullptr;
    int* signgam = nullptr;

    bool bind(const SharedLibrary& library) {
        ++binds;
        return library.load("lgamma", lgamma) && library.load("signgam", signgam);
    }
};

// The first symbol resolves and the second does not, so bind() fails with lgamma already set: a
// half-filled table must not be handed out.
struct LibMWithAMissingFunction {
    static constexpr const char* SONAME = "libm.so.6";

    double (*lgamma)(double) = nullptr;
    void (*missing)() = nullptr;

    bool bind(const SharedLibrary& library) {
        return library.load("lgamma", lgamma) && library.load("tavu_no_such_function", missing);
    }
};

struct NoSuchLibrary {
    static constexpr const char* SONAME = "libtavu-no-such-library.so.1";
    static inline int binds = 0;

    // Succeeds without looking anything up, so bind() cannot be the cause of a null result.
    bool bind(const SharedLibrary&) {
        ++binds;
        return true;
    }
};

TEST(SharedLibrary, LoadsFunctionsAndTheVariablesTheyWriteOnce) {
    const LibM* const libm = loaded_library<LibM>();
    ASSERT_NE(libm, nullptr);
    // The gamma function is negative at -0.5 and positive at 0.5: the sign lands in the variable.
    EXPECT_DOUBLE_EQ(libm->lgamma(-0.5), std::log(2 * std::sqrt(std::numbers::pi)));
    EXPECT_EQ(*libm->signgam, -1);
    // Called only for its side effect: signgam must go from -1 to 1, which shows the pointer
    // follows the library's own variable.
    libm->lgamma(0.5);
    EXPECT_EQ(*libm->signgam, 1);
    EXPECT_EQ(loaded_library<LibM>(), libm);
    // The counter is never reset, so another bind() of LibM in this process would break this.
    EXPECT_EQ(LibM::binds, 1);
}

TEST(SharedLibrary, AMissingLibraryOrSymbolGivesNothing) {
    EXPECT_EQ(loaded_library<LibMWithAMissingFunction>(), nullptr);
    EXPECT_EQ(loaded_library<NoSuchLibrary>(), nullptr);
    EXPECT_EQ(NoSuchLibrary::binds, 0);
    EXPECT_FALSE(SharedLibrary::open(NoSuchLibrary::SONAME).has_value());
}

}  // namespace
}  // namespace tavu::test
