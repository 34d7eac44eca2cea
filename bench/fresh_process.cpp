#include "fresh_process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <vector>

#include "base/shortest_decimal.hpp"
#include "records/exit_status_text.hpp"
#include "records/quoted_text.hpp"
#include "runner_scenarios.hpp"

namespace tavu::test::bench {
namespace {

constexpr std::string_view PROCESSOR_WORD = "processor";
// Enough of what a copy wrote to tell what it was, short enough for one error line.
constexpr std::size_t QUOTED_BYTES = 200;

// Every unit, for reading one back by its text: a unit missing here fails to read, and the run ends
// with an error rather than a figure in the wrong unit.
constexpr Unit UNITS[] = {Unit::MicrosPerTest, Unit::MillisPerRun, Unit::Seconds, Unit::KiB, Unit::MiB};

std::optional<Unit> unit_of(std::string_view text) {
    for (Unit unit : UNITS) {
        if (unit_text(unit) == text) return unit;
    }
    return std::nullopt;
}

// A finite number written by figure_record, all of `text`. The benchmark never changes the C locale,
// so strtod's decimal point is the one shortest_decimal writes. Not errno: strtod sets it for the
// subnormal numbers too, which it reads back exactly.
std::optional<double> number_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double number = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(number)) return std::nullopt;
    return number;
}

// Split at every single space, unlike the lenient reading of /proc's lines: a record holds no run of
// spaces, and the empty field one leaves makes it no record.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

std::string quoted(std::string_view text) {
    std::string shown = quoted_text(text.substr(0, QUOTED_BYTES));
    if (text.size() > QUOTED_BYTES) shown += "...";
    return shown;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

}  // namespace

std::string figure_record(const Figure& figure) {
    std::string record;
    append_shortest_round_trip(record, figure.value);
    record += " ";
    record += unit_text(figure.unit);
    if (figure.processor) {
        record += " ";
        record += PROCESSOR_WORD;
        record += " ";
        append_shortest_round_trip(record, *figure.processor);
    }
    return record + "\n";
}

std::optional<Figure> figure_from_record(std::string_view record) {
    if (!record.ends_with('\n')) return std::nullopt;
    record.remove_suffix(1);
    const std::vector<std::string_view> words = fields_of(record);
    if (words.size() != 2 && words.size() != 4) return std::nullopt;
    const std::optional<double> value = number_of(words[0]);
    const std::optional<Unit> unit = unit_of(words[1]);
    if (!value || !unit) return std::nullopt;
    Figure figure{*value, *unit};
    if (words.size() == 4) {
        figure.processor = number_of(words[3]);
        if (words[2] != PROCESSOR_WORD || !figure.processor) return std::nullopt;
    }
    return figure;
}

int run_side_here(std::string_view name, std::span<const NamedScenario> scenarios) {
    const auto scenario =
        std::find_if(scenarios.begin(), scenarios.end(), [&](const NamedScenario& one) { return one.name == name; });
    if (scenario == scenarios.end()) {
        std::cerr << "no scenario is named \"" << name << "\"\n";
        return 2;
    }
    // What the scenario prints (reports, its tests' lines) goes nowhere; the record goes to the pipe,
    // which nothing the scenario starts inherits.
    const int record_out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (record_out < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) {
        std::perror("cannot send standard output to /dev/null");
        return 1;
    }
    close(null);
    const bool hooked = scenario->hooks == Hooks::Runner;
    if (hooked) install_runner_hooks();
    // No untimed warm-up first: in three paired runs each way of the six loop targets (75 rounds), a
    // warm-up run of the whole scenario moved no median beyond the runs' own spread (runner vs bare
    // loop, serial: 1.099, 1.098, 1.106 without, 1.094, 1.103, 1.123 with) and left the intervals no
    // narrower (0.040 wide on average without, 0.048 with) at twice the time, and one of a tenth of
    // the tests did no better (0.044). That time buys rounds instead. Selection and the memory
    // scenarios happen once in a test program's life, on a fresh heap, as here.
    const Figure figure = scenario->run();
    if (hooked) remove_runner_hooks();
    if (!write_all(record_out, figure_record(figure))) {
        std::perror("cannot write the figure");
        return 1;
    }
    return 0;
}

Result<Figure, std::string> figure_of_copy(const testing::ProgramRun& run) {
    if (run.exit_code() != 0) {
        std::string error = "the fresh process ended with " + exit_status_text(run.wait_status);
        if (!run.err.empty()) error += ", its standard error " + quoted(run.err);
        return Err{std::move(error)};
    }
    const std::optional<Figure> figure = figure_from_record(run.out);
    if (!figure) return Err{"the fresh process printed " + quoted(run.out) + ", not one figure"};
    return *figure;
}

Result<Figure, std::string> measure_in_fresh_process(std::string_view name) {
    const testing::ProgramLaunch launch{"/proc/self/exe", {std::string(SIDE_FLAG), std::string(name)}};
    try {
        return figure_of_copy(testing::run_program(launch));
    } catch (const std::exception& error) {
        return Err{std::string(error.what())};
    }
}

}  // namespace tavu::test::bench
