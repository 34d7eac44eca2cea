/*
 * Checks the log file on real files and the text of its lines without any file. The LogFile tests
 * create a log in a temporary directory, write to it and then look at the result from outside: the
 * file's mode and bytes, the error's text, or the number of descriptors the process has open. The
 * line tests build completed tests and descriptors by hand and compare the formatted line whole.
 * The tests with a umask or a descriptor count depend on state of the whole process, so nothing
 * else may change that state while they run.
 */
#include "console/log_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "console/log_line.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

// GoogleTest builds a new fixture object for each test, so each one gets its own TempDirectory and
// file names may repeat between tests.
class LogFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return directory_.path(name); }
    static std::string contents(const std::string& file) { return TempDirectory::contents(file); }

    // Counts the entries of the Linux directory with one entry per open descriptor. The iterator's
    // own descriptor is counted too, but equally in every call, so only differences between two
    // counts mean anything.
    static std::size_t open_descriptors() {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            ++count;
        }
        return count;
    }

    TempDirectory directory_;
};

TEST_F(LogFileTest, CreatesWithMode0666LessTheUmask) {
    // The expected modes are 0644, 0600 and 0666. The last mask takes nothing away and so shows
    // the mode that is really asked for.
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        // A file of its own for each mask, because the mode is applied only when a file is created
        // and not when an existing one is opened.
        const std::string file = path("mode_" + std::to_string(mask));
        const mode_t previous = umask(mask);
        Result<LogFile, IoError> log = LogFile::create(file);
        // The umask belongs to the whole process. It is put back before the first assertion, which
        // could leave the test early.
        umask(previous);
        ASSERT_TRUE(log.has_value()) << io_error_text(log.error());
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
}

TEST_F(LogFileTest, TruncatesAnExistingFileAndWritesEveryPiece) {
    const std::string file = path("run.log");
    // The temporary stream closes at the end of this statement, so the old text is in the file
    // before LogFile opens it.
    std::ofstream(file) << "an older and longer run's log\n";
    {
        Result<LogFile, IoError> log = LogFile::create(file);
        ASSERT_TRUE(log.has_value());
        // Already empty before the first write, so the truncation happens at creation.
        EXPECT_EQ(contents(file), "");
        ASSERT_TRUE(log->write("ok a\n").has_value());
        // Writing nothing must count as success and not as a short write.
        ASSERT_TRUE(log->write("").has_value());
        // Nine bytes: "bytes " is 6, then the NUL, 0xff and the newline. The length is given so
        // that the NUL does not end the string.
        ASSERT_TRUE(log->write(std::string("bytes \0\xff\n", 9)).has_value());
    }
    // 5 bytes from the first write and 9 from the third make 14; the empty one in between leaves
    // no trace.
    EXPECT_EQ(contents(file), std::string("ok a\nbytes \0\xff\n", 14));
}

TEST_F(LogFileTest, MissingDirectoryIsNotFound) {
    Result<LogFile, IoError> log = LogFile::create(path("no_such_directory/run.log"));
    ASSERT_FALSE(log.has_value());
    EXPECT_EQ(io_error_text(log.error()), R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
}

TEST_F(LogFileTest, PathWithNulIsRejectedBeforeOpening) {
    // A system call reads a path up to its first NUL, so this one would open "run". The last check
    // makes sure that no such file was made.
    Result<LogFile, IoError> log = LogFile::create(path("run") + std::string("\0.log", 5));
    ASSERT_FALSE(log.has_value());
    // The text has no code, unlike the "Os" errors in the other tests, because the path is refused
    // before the system is asked.
    EXPECT_EQ(io_error_text(log.error()), R"(Error { kind: InvalidInput, message: "path contains a NUL byte" })");
    EXPECT_FALSE(std::filesystem::exists(path("run")));
}

TEST_F(LogFileTest, WriteErrorIsTheSystemError) {
    Result<LogFile, IoError> log = LogFile::create("/dev/full");
    ASSERT_TRUE(log.has_value()) << io_error_text(log.error());
    IoStatus status = log->write("ok a\n");
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(io_error_text(status.error()),
              R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })");
}

TEST_F(LogFileTest, ClosesOnceWhenMovedAndDropped) {
    // The baseline for all later counts, taken before any log is open.
    const std::size_t before = open_descriptors();
    {
        Result<LogFile, IoError> created = LogFile::create(path("moved.log"));
        ASSERT_TRUE(created.has_value());
        LogFile first = std::move(*created);
        // After two moves there are three objects around one descriptor, and only the last may own
        // it. With the second log open the count is therefore 2 above the baseline, not 4.
        LogFile second = std::move(first);
        Result<LogFile, IoError> other = LogFile::create(path("other.log"));
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(open_descriptors(), before + 2);
        second = std::move(*other);  // closes moved.log's descriptor
        EXPECT_EQ(open_descriptors(), before + 1);
        // Shows that the assignment brought the new descriptor along and closed the old one, not
        // the other way round.
        ASSERT_TRUE(second.write("to other\n").has_value());
    }
    // Back at the baseline after the scope, so the moved-from objects left nothing open.
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(contents(path("other.log")), "to other\n");
    EXPECT_EQ(contents(path("moved.log")), "");
}

// Fills a completion with details the log has to leave out, the padding and the captured output,
// so that each case below also checks their absence.
TestCompletion completion(std::string name, TestOutcome outcome, std::optional<ExecTime> time = std::nullopt,
                          std::optional<std::string> ignore_message = std::nullopt) {
    TestCompletion result;
    result.descriptor.name = std::move(name);
    result.descriptor.name_pad = NamePad::PadRight;  // the log never pads
    result.descriptor.ignore_message = std::move(ignore_message);
    result.outcome = std::move(outcome);
    result.exec_time = time;
    result.captured_output = "not in the log\n";
    return result;
}

TEST(LogLine, OutcomeTextNameAndTime) {
    const ExecTime quick{Duration{0, 125'000'000}};
    // 61 seconds and 20 million nanoseconds are written as 61.020s: three decimals, and no change
    // to minutes.
    const ExecTime slow{Duration{61, 20'000'000}};
    struct Case {
        TestCompletion completion;
        std::string line;
    };
    // In the measured cases the number after +/- is the difference of the two values before the
    // last: 1089.5 - 1000 gives 89.50, and 14 - 10 gives 4.00. The throughput is left out when it
    // is 0 and follows as "= 250 MB/s" otherwise. The whole part of the time is padded to 11
    // characters, commas included.
    const Case cases[] = {
        {completion("mod::passes", outcome::Passed{}), "ok mod::passes\n"},
        {completion("mod::passes", outcome::Passed{}, quick), "ok mod::passes <0.125s>\n"},
        {completion("fails", outcome::Failed{}, slow), "failed fails <61.020s>\n"},
        {completion("fails", outcome::FailedWithMessage{"test did not panic as expected"}),
         "failed: test did not panic as expected fails\n"},
        {completion("hw", outcome::Ignored{}, std::nullopt, "requires exclusive access to a physical K7Q5"),
         "ignored: requires exclusive access to a physical K7Q5 hw\n"},
        {completion("hw", outcome::Ignored{}), "ignored hw\n"},
        {completion("slow", outcome::TimeLimitExceeded{}, slow), "failed (time limit exceeded) slow <61.020s>\n"},
        {completion("bench::copy", outcome::Measured{BenchSummary{9000, 1234567, 1000, 1089.5, 0}}),
         "  1,234,567.00 ns/iter (+/- 89.50) bench::copy\n"},
        {completion("bench::copy", outcome::Measured{BenchSummary{9000, 12, 10, 14, 250}}, quick),
         "         12.00 ns/iter (+/- 4.00) = 250 MB/s bench::copy <0.125s>\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log_line(c.completion), c.line);
    }
}

TEST(ListingLogLine, KindAndName) {
    TestDescriptor descriptor;
    descriptor.name = "generated_compute_exchange_graph_runs_end_to_end";
    // Neither the ignore mark here nor the padding set below may change the line, which consists
    // of the given kind and the name.
    descriptor.ignore = true;
    EXPECT_EQ(listing_log_line("test", descriptor), "test generated_compute_exchange_graph_runs_end_to_end\n");
    descriptor.name = "bench::copy";
    descriptor.name_pad = NamePad::PadRight;
    EXPECT_EQ(listing_log_line("benchmark", descriptor), "benchmark bench::copy\n");
}

}  // namespace
}  // namespace tavu::test
