// What tests cost before they run: compiling a test file (the runner's header with one test, 5,000
// checks) against the same file without the runner, building the runner's library from clean, and
// the size of a test program. Each side is an external command (the compiler, the build) timed by
// its processor time, or a size read from disk.
#pragma once

#include <string>

#include "target.hpp"

namespace tavu::test::bench {

// The sources the compile-time sides compile, written into the benchmark's scratch directory.
enum class Source {
    OneTest,           // <tavu/test.hpp> and one test
    NoHeader,          // the same file without the runner
    Checks,            // 5,000 TAVU_CHECK_EQ in 100 tests
    PlainChecks,       // the same 5,000 comparisons as plain ifs, without the runner
    GoogleTestChecks,  // the same 5,000 checks as GoogleTest's EXPECT_EQ
};

enum class Build { Debug, Release };  // -O0 -g, or -O2

// Compiling `source` once (an object file, not kept), with the compiler the benchmark was built with.
Side compile_side(std::string name, Source source, Build build);

// Building the runner's library from clean as a project that adds it with add_subdirectory does
// (RelWithDebInfo, one job at a time, the compiler's processor time): configured once, cleaned before
// each build.
Side library_build_side();

// The size of `program` once stripped of its symbols.
Side stripped_size_side(std::string name, std::string program);

}  // namespace tavu::test::bench
