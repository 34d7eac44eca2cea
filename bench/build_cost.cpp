/*
 * Prepares the sides that price what happens before a test runs: compiling one file, building the
 * runner's library, and stripping a program to read its size. The functions only describe the
 * work, and whoever holds the returned Side runs it later, possibly many times. Compile sources
 * are the exception, since they are generated and written while the side is made, so that the
 * timed command is the compiler alone. Paths made here lie under one scratch directory, and a file
 * that cannot be written ends the program.
 */
#include "build_cost.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

namespace tavu::test::bench {
namespace {

namespace fs = std::filesystem;

// 100 tests of 50 checks each: a test file with many assertions, not one function of 5,000.
constexpr int TESTS = 100;
constexpr int CHECKS_PER_TEST = 50;

// `name` has to be relative: joining an absolute path would drop the scratch directory.
std::string scratch(const std::string& name) { return (fs::path(TAVU_BENCH_SCRATCH_DIR) / name).string(); }

void write_file(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing before the check matters, because buffered text may reach the disk only then. A
    // failed open also leaves the stream failed, so this one test covers opening, writing and
    // flushing.
    if (!out.flush()) {
        std::cerr << path << ": cannot write\n";
        std::exit(1);
    }
}

// `head`, then TESTS functions opened by `test` (TEST_NUMBER replaced) of CHECKS_PER_TEST checks each
// (NUMBER replaced by the check's number).
std::string checks_file(const std::string& head, const std::string& test, const std::string& check) {
    const auto filled = [](std::string text, const std::string& marker, int number) {
        // The search resumes where the digits were just put, and digits cannot contain a marker,
        // so it ends. With number 7, "value(NUMBER) != NUMBER" becomes "value(7) != 7".
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
            text.replace(at, marker.size(), std::to_string(number));
        }
        return text;
    };
    // `value` is declared but never defined: the sides compile with -c and do not link, and the
    // compiler cannot work out the comparisons beforehand.
    std::string text = head + "\nint value(int);\n";
    // Runs on across the tests, so no two checks are alike: test 0 holds checks 0 to 49, test 1
    // starts at 50, and the last check is 4999.
    int number = 0;
    for (int t = 0; t < TESTS; ++t) {
        text += "\n";
        text += filled(test, "TEST_NUMBER", t);
        text += " {\n";
        for (int c = 0; c < CHECKS_PER_TEST; ++c) text += "    " + filled(check, "NUMBER", number++) + "\n";
        text += "}\n";
    }
    return text;
}

std::string source_path(Source source) {
    switch (source) {
        case Source::OneTest: return scratch("compile/one_test.cpp");
        case Source::NoHeader: return scratch("compile/no_header.cpp");
        case Source::Checks: return scratch("compile/checks.cpp");
        case Source::PlainChecks: return scratch("compile/plain_checks.cpp");
        case Source::GoogleTestChecks: return scratch("compile/googletest_checks.cpp");
    }
    return {};
}

std::string source_text(Source source) {
    switch (source) {
        case Source::OneTest:
            return "#include <tavu/test.hpp>\n\nTAVU_TEST(adds) { TAVU_ASSERT(1 + 1 == 2, \"1 + 1 gave {}\", 1 + 1); "
                   "}\n";
        // `sum` is visible outside the file and calls `adds`, which keeps the static function in
        // use.
        case Source::NoHeader: return "static int adds() { return 1 + 1; }\nint sum = adds();\n";
        case Source::Checks:
            return checks_file("#include <tavu/test.hpp>", "TAVU_TEST(checks_TEST_NUMBER)",
                               "TAVU_CHECK_EQ(value(NUMBER), NUMBER);");
        case Source::PlainChecks:
            return checks_file("void fail(int line);", "void checks_TEST_NUMBER()",
                               "if (value(NUMBER) != NUMBER) fail(__LINE__);");
        case Source::GoogleTestChecks:
            return checks_file("#include <gtest/gtest.h>", "TEST(Checks, checks_TEST_NUMBER)",
                               "EXPECT_EQ(value(NUMBER), NUMBER);");
    }
    return {};
}

}  // namespace

Side compile_side(std::string name, Source source, Build build) {
    const std::string path = source_path(source);
    // Written once per run of the benchmark, before any is compiled.
    write_file(path, source_text(source));
    // Apart from the path, the arguments depend on `build` alone, so two sources compiled with the
    // same build differ in nothing but their text. That holds for the include directory too, which
    // sources without the runner also get.
    std::vector<std::string> argv{TAVU_BENCH_CXX, "-std=c++20"};
    switch (build) {
        case Build::Debug: argv.insert(argv.end(), {"-O0", "-g"}); break;
        case Build::Release: argv.push_back("-O2"); break;
    }
    argv.insert(argv.end(), {"-I", TAVU_BENCH_RUNNER_INCLUDE, "-c", path, "-o", "/dev/null"});
    return Side{std::move(name), Command{std::move(argv)}};
}

Side library_build_side() {
    const std::string project = scratch("library_project");
    const std::string build = scratch("library_build");
    Command command{{TAVU_BENCH_CMAKE, "--build", build, "--target", "tavu_test", "--parallel", "1"}};
    // Captured by value, because this runs after the function has returned.
    command.before = [project, build] {
        // The Ninja generator writes build.ninja at the end of a configure, so its presence means
        // an earlier round or run finished one, and that work is not repeated.
        if (!fs::exists(fs::path(build) / "build.ninja")) {
            fs::remove_all(build);  // what a configure that did not finish left
            // The runner's source as another project's subproject: only the library, as such a project gets it.
            write_file(project + "/CMakeLists.txt",
                       "cmake_minimum_required(VERSION 3.25)\nproject(library_build LANGUAGES CXX)\n"
                       "add_subdirectory(" TAVU_BENCH_SOURCE_DIR " tavu_test)\n");
            run_step({TAVU_BENCH_CMAKE, "-S", project, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                      "-DCMAKE_CXX_COMPILER=" TAVU_BENCH_CXX});
        }
        // Needed before every figure: with the outputs of the previous round in place, the build
        // would find nothing to do and the figure would be close to zero.
        run_step({TAVU_BENCH_CMAKE, "--build", build, "--target", "clean"});
    };
    // Seconds rather than milliseconds per run: a build is minutes long.
    return Side{"runner library from clean", Driver{[command] {
                    const Figure built = measure_command(command);
                    // From milliseconds to seconds, for both times: 90,000 ms becomes 90 s.
                    // Dereferencing `processor` relies on measure_command filling it in.
                    return Figure{built.value / 1e3, Unit::Seconds, *built.processor / 1e3};
                }}};
}

Side stripped_size_side(std::string name, std::string program) {
    const std::string stripped = scratch("stripped/" + fs::path(program).filename().string());
    return Side{std::move(name), Driver{[program, stripped] {
                    fs::create_directories(fs::path(stripped).parent_path());
                    run_step({TAVU_BENCH_STRIP, "-o", stripped, program});
                    // Converted to double before dividing, so that part of a KiB is kept: 1,536
                    // bytes give 1.5. The size is that of the copy just written, and `program`
                    // itself keeps its symbols.
                    return Figure{double(fs::file_size(stripped)) / 1024, Unit::KiB};
                }}};
}

}  // namespace tavu::test::bench
