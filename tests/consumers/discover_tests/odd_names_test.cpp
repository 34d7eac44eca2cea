// Tests of every kind, and names that CMake and shells handle specially, for CTest discovery.
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include <tavu/test.hpp>
// Cases built by hand: names no declaration can spell.
#include "records/test_case.hpp"

// Builds a test program that mixes macro-declared tests with cases assembled at run time. main
// takes the registered tests, appends the hand-built ones and hands the whole list to run_tests.
// Some cases fail on purpose, with both ordinary and odd names.
TAVU_TEST(passes) {}

TAVU_TEST(fails) { TAVU_PANIC("failing on purpose"); }

TAVU_TEST(ignored_with_odd_reason, ignore("needs a K7Q5; see [setup] \"rig\" \\ ${HOME}")) {}

TAVU_TEST(talks_to_the_card, integration_test) {}

TAVU_TEST(fails_end_to_end, integration_test) { TAVU_ASSERT(1 + 1 == 3, "arithmetic"); }

TAVU_BENCH(adds_numbers, bench) {
    bench.iter([] { return 1 + 1; });
}

namespace layers::inner {
TAVU_TEST(nested) {}
}  // namespace layers::inner

namespace {

using namespace tavu::test;

// The default argument is evaluated at the call, so each case carries the line of its own
// push_back in main.
TestCase named_case(std::string name, TestKind kind, bool passes,
                    std::source_location at = std::source_location::current()) {
    TestDescriptor d;
    d.name = std::move(name);
    d.kind = kind;
    d.source_file = at.file_name();
    d.start_line = d.end_line = at.line();
    d.start_col = 1;
    d.end_col = 2;
    // passes is captured by value because the closure outlives this call.
    return TestCase{std::move(d), TestClosure{[passes] {
                        return passes ? BodyResult::success() : BodyResult::failure("failing on purpose");
                    }}};
}

}  // namespace

int main() {
    std::vector<TestCase> tests = registered_tests();
    tests.push_back(named_case("semi;colon; and more", TestKind::Unit, true));
    // ]] and ]=] close CMake bracket arguments, so quoting this name with zero or one equals sign
    // would end early.
    tests.push_back(named_case("[brackets] ]=] and ]]", TestKind::Unit, false));
    tests.push_back(named_case("-starts with a dash", TestKind::Unit, true));
    tests.push_back(named_case("--list", TestKind::Unit, true));
    tests.push_back(named_case("", TestKind::Unit, true));
    tests.push_back(named_case("quote \" and back\\slash and ${HOME} and $(pwd)", TestKind::Unit, true));
    tests.push_back(named_case("tab\tand escape\x1b[31m and del\x7f", TestKind::Unit, false));
    // A hex escape runs until the first character that is not a hex digit, so the v ends \xaf.
    tests.push_back(named_case("na\xc3\xafve \xe2\x86\x92 \xe6\xb8\xac\xe8\xa9\xa6", TestKind::Unit, true));
    tests.push_back(named_case("   spaces   around   ", TestKind::Unclassified, true));
    tests.push_back(named_case("src/lib.cpp - add (line 3)", TestKind::Doc, true));
    run_tests(std::move(tests));
}
