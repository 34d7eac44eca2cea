/*
 * Checks how a figure travels from a fresh copy of a program back to the process that started it.
 * The copy writes it as a one-line text record, and the reader must get back the same figure or
 * refuse the text. The copies here are this test program itself: its main sees the side flag and
 * runs the named scenario instead of the tests. Failures are followed too, from the copy's ending
 * or odd output to the error text, and on to measure_targets ending the process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "fresh_process.hpp"
#include "target.hpp"
#include "test_scenarios.hpp"

namespace tavu::test::bench {
namespace {

using ::testing::HasSubstr;

// Compares without tolerance, since a record must lose no digit; this needs finite figures, as a
// NaN never equals itself.
void expect_same(const Figure& read, const Figure& written, const std::string& record) {
    EXPECT_EQ(read.value, written.value) << record;
    EXPECT_EQ(read.unit, written.unit) << record;
    EXPECT_EQ(read.processor, written.processor) << record;
}

TEST(FigureRecordTest, ReadsBackEveryFigureExactly) {
    // The greatest finite and the least subnormal double: a record with a fixed number of decimals
    // would turn LEAST or 1e-300 into 0.
    constexpr double MAX = std::numeric_limits<double>::max();
    constexpr double LEAST = std::numeric_limits<double>::denorm_min();
    const Figure figures[] = {
        EXACT,
        {0, Unit::MillisPerRun, 0},
        {1e-300, Unit::Seconds, MAX},
        {123456789.123456789, Unit::KiB},
        {LEAST, Unit::MiB, -2.5},
        {257.25390625, Unit::MiB},
    };
    for (const Figure& figure : figures) {
        const std::string record = figure_record(figure);
        const std::optional<Figure> read = figure_from_record(record);
        ASSERT_TRUE(read) << record;
        expect_same(*read, figure, record);
    }
    // Reading back proves only that writer and reader agree, so the text itself is pinned here
    // too: without a processor time the record ends after the unit.
    EXPECT_EQ(figure_record(Figure{43.5, Unit::MicrosPerTest, 40.125}), "43.5 us/test processor 40.125\n");
    EXPECT_EQ(figure_record(Figure{2.5, Unit::MiB}), "2.5 MiB\n");
}

TEST(FigureRecordTest, RefusesAnythingButOneRecord) {
    // Most of these are one slip away from a good record. Without its newline a record may have
    // been cut short, and 1e999 is beyond the range of a double.
    const char* texts[] = {
        "",
        "\n",
        "2.5 MiB",
        "2.5 MiB\n2.5 MiB\n",
        "2.5 GiB\n",
        "2.5\n",
        " 2.5 MiB\n",
        "2.5  MiB\n",
        "2.5 MiB \n",
        "2,5 MiB\n",
        "2.5x MiB\n",
        "nan MiB\n",
        "inf us/test\n",
        "1e999 MiB\n",
        "2.5 us/test processor\n",
        "2.5 us/test cpu 1\n",
        "2.5 us/test processor nan\n",
        "2.5 us/test processor 1 2\n",
    };
    for (const char* text : texts) EXPECT_FALSE(figure_from_record(text)) << '"' << text << '"';
}

TEST(FreshProcessTest, FigureReadBackIsTheOneTheCopyMeasured) {
    const Result<Figure, std::string> exact = measure_in_fresh_process("exact");
    ASSERT_TRUE(exact) << exact.error();
    expect_same(*exact, EXACT, "exact");
    // What the scenario prints goes nowhere, whatever way it takes to standard output.
    const Result<Figure, std::string> printing = measure_in_fresh_process("printing");
    ASSERT_TRUE(printing) << printing.error();
    expect_same(*printing, Figure{2.5, Unit::MiB}, "printing");
}

TEST(FreshProcessTest, CopyRunsItsScenarioWithTheHooksItNames) {
    // The figure is itself the answer: 1 from the scenario that runs with the hooks, 0 from the
    // one that runs without.
    for (const auto& [scenario, installed] : {std::pair{"hooks", 1.0}, std::pair{"no hooks", 0.0}}) {
        const Result<Figure, std::string> figure = measure_in_fresh_process(scenario);
        ASSERT_TRUE(figure) << scenario << ": " << figure.error();
        EXPECT_EQ(figure->value, installed) << scenario;
    }
}

TEST(FreshProcessTest, CopyThatFailsGivesAnErrorAndNoFigure) {
    struct Case {
        const char* scenario;
        const char* ending;
        const char* told;
    };
    // An empty `told` is found in any text, so the aborting copy is checked for its ending alone.
    // In the raw string the backslashes are real characters: the error shows the copy's message
    // escaped, on one line.
    const Case cases[] = {
        {"failing", "ended with exit status: 3", "the scenario broke"},
        {"aborting", "ended with signal: 6 (SIGABRT)", ""},
        {"no such scenario", "ended with exit status: 2", R"(no scenario is named \"no such scenario\"\n)"},
    };
    for (const Case& c : cases) {
        const Result<Figure, std::string> figure = measure_in_fresh_process(c.scenario);
        ASSERT_FALSE(figure) << c.scenario;
        EXPECT_THAT(figure.error(), HasSubstr(c.ending)) << c.scenario;
        EXPECT_THAT(figure.error(), HasSubstr(c.told)) << c.scenario;
    }
}

TEST(FreshProcessTest, CopyThatPrintsSomethingElseGivesAnErrorQuotingIt) {
    struct Case {
        std::string output;
        std::string error;
    };
    // The whole error is compared. Output is quoted escaped and cut: of 1,000 characters the first
    // 200 are shown, with the dots after the closing quote.
    const Case cases[] = {
        {"", R"(the fresh process printed "", not one figure)"},
        {"garbage\n", R"(the fresh process printed "garbage\n", not one figure)"},
        {"2.5 MiB\n2.5 MiB\n", R"(the fresh process printed "2.5 MiB\n2.5 MiB\n", not one figure)"},
        {std::string(1000, 'x'), R"(the fresh process printed ")" + std::string(200, 'x') + R"("..., not one figure)"},
    };
    for (const Case& c : cases) {
        // A run made by hand, with nothing but its output set, reaches figure_of_copy without
        // starting a process.
        testing::ProgramRun run;
        run.out = c.output;
        const Result<Figure, std::string> figure = figure_of_copy(run);
        ASSERT_FALSE(figure) << c.output;
        EXPECT_EQ(figure.error(), c.error);
    }
}

TEST(FreshProcessTest, SideWhoseCopyFailsEndsTheBenchmark) {
    const Target target{"a target", Side{"aborting", FreshProcess{}}, std::nullopt, 1.0, 3};
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the tests. It matches
    // the message on standard error as a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(measure_targets({target}, [](const Target&, const TargetResult&) {}), ::testing::ExitedWithCode(1),
                "aborting: the fresh process ended with signal: 6 \\(SIGABRT\\)");
}

}  // namespace
}  // namespace tavu::test::bench
