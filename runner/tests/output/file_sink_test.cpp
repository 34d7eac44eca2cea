/*
 * Checks that a report reaches its target as a whole or not at all. FileSink writes to a temporary
 * file beside the target, and commit puts the finished report in place. The tests therefore look
 * at both the target's contents and the directory listing after a commit, a dropped sink and a
 * failed write. The last test covers touch_file, which works on a path directly.
 */
#include "output/file_sink.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

std::vector<std::string> entries(const TempDirectory& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
        names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

// A report from an earlier run, which a new one replaces only once it is complete.
std::string earlier_report(const TempDirectory& dir) {
    const std::string target = dir.path("report.xml");
    // The unnamed stream closes at the end of this statement, so the text is in the file before a
    // sink is created.
    std::ofstream(target) << "previous";
    return target;
}

TEST(FileSink, TheTargetChangesOnlyOnCommit) {
    TempDirectory dir;
    const std::string target = earlier_report(dir);
    auto sink = FileSink::create(target);
    ASSERT_TRUE(sink);
    (*sink)->write("<?xml");
    (*sink)->write_whole(std::string(100'000, 'x'));  // beyond one buffer
    // A successful flush is not a commit: the data has left the sink, yet the target must still
    // hold the old report.
    ASSERT_TRUE((*sink)->flush());
    EXPECT_EQ(TempDirectory::contents(target), "previous");
    EXPECT_EQ(entries(dir).size(), 2u);  // the target and the temporary file beside it

    ASSERT_TRUE((*sink)->commit());
    EXPECT_EQ(TempDirectory::contents(target), "<?xml" + std::string(100'000, 'x'));
    // This resets the smart pointer and so destroys the sink; it is not the sink's own colour
    // reset. Destruction after a commit must neither remove the report nor leave a second file.
    sink->reset();
    EXPECT_EQ(entries(dir), std::vector<std::string>{"report.xml"});
}

TEST(FileSink, DroppedUncommittedItLeavesNothingBehind) {
    TempDirectory dir;
    const std::string target = earlier_report(dir);
    {
        auto sink = FileSink::create(target);
        ASSERT_TRUE(sink);
        (*sink)->write_whole("half a report");
    }
    EXPECT_EQ(TempDirectory::contents(target), "previous");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"report.xml"});
}

// Runs in a child of the death test: a file size limit makes the kernel refuse the write, as a full
// disk would. Ends with 0 when the commit failed with the error that names the target.
[[noreturn]] void write_past_a_size_limit(const std::string& target) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, writing beyond 4096 bytes fails with an error instead of killing the
    // child, and the 100,000 bytes below are sure to reach that limit.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Kept outside the block so that the sink is destroyed before std::_Exit, which runs no
    // destructors. Otherwise the temporary file could remain and the parent's directory check
    // would fail.
    std::string error;
    {
        auto sink = FileSink::create(target);
        if (!sink) std::_Exit(2);
        (*sink)->write(std::string(100'000, 'x'));
        // The earlier write returns nothing, so its failure has to surface here. Exit codes 2, 3
        // and 4 tell apart a failed create, a commit that wrongly succeeded and a wrong message.
        const IoStatus committed = (*sink)->commit();
        if (committed) std::_Exit(3);
        error = io_error_text(committed.error());
    }
    const std::string expected =
        "Custom { kind: FileTooLarge, error: \"cannot write " + target + ": File too large (os error 27)\" }";
    std::_Exit(error == expected ? 0 : 4);
}

TEST(FileSinkDeathTest, AFailedWriteNamesTheTargetAndLeavesItAsItWas) {
    TempDirectory dir;
    const std::string target = earlier_report(dir);
    EXPECT_EXIT(write_past_a_size_limit(target), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(TempDirectory::contents(target), "previous");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"report.xml"});
}

TEST(FileSink, TwoReportsOfOneRunCannotShareAFile) {
    TempDirectory dir;
    // The first sink is still alive and uncommitted when the second is requested, so the clash is
    // detected before any report is finished.
    auto first = FileSink::create(dir.path("report"));
    ASSERT_TRUE(first);
    auto second = FileSink::create(dir.path("report"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind(), IoErrorKind::AlreadyExists);
}

TEST(TouchFile, CreatesAMissingFileAndRenewsTheTimeOfAnExistingOne) {
    TempDirectory dir;
    const std::string path = dir.path("status");
    ASSERT_TRUE(touch_file(path));
    EXPECT_EQ(TempDirectory::contents(path), "");

    std::ofstream(path) << "kept";
    // Both times are set to one second after the epoch, so a renewed time is plainly later and the
    // test need not wait for the clock.
    const timespec long_ago[2] = {{1, 0}, {1, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), long_ago, 0);
    ASSERT_TRUE(touch_file(path));
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_GT(after.st_mtim.tv_sec, 1);
    EXPECT_EQ(TempDirectory::contents(path), "kept");
}

}  // namespace
}  // namespace tavu::test
