/*
 * Pins the debug-style text of I/O errors and the mapping from Linux error numbers to kinds. The
 * first test builds errors through the different factory functions and compares the whole rendered
 * text, since the factory used decides the form. The second goes through kind_of_errno and
 * kind_name alone, with numbers that have a kind and numbers that fall back to Uncategorized.
 */
#include <gtest/gtest.h>

#include <string>

#include "records/io_error.hpp"

namespace tavu::test {
namespace {

struct IoTextCase {
    const char* label;
    // Built by one of IoError's factory functions, which fixes whether the text begins with Os,
    // Error, Kind or Custom.
    IoError error;
    std::string want;
};

TEST(IoErrorText, EachFormHasItsOwnText) {
    // An error number supplies both the kind and the system's message. Text given to with_message
    // or custom_text is quoted and escaped, so a tab comes out as \t, while the rendering given to
    // custom goes in as it stands: Timeout(3s) has no quotes around it.
    const IoTextCase cases[] = {
        {"missing file", IoError::from_errno(2),
         R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        {"no permission", IoError::from_errno(13),
         R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
        {"not permitted", IoError::from_errno(1),
         R"(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" })"},
        {"closed pipe", IoError::from_errno(32), R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
        {"number without a kind of its own", IoError::from_errno(5),
         R"(Os { code: 5, kind: Uncategorized, message: "Input/output error" })"},
        {"write that accepted nothing", IoError::write_zero(),
         R"(Error { kind: WriteZero, message: "failed to write whole buffer" })"},
        {"kind and message, quoted", IoError::with_message(IoErrorKind::InvalidData, "bad \"x\"\n"),
         R"(Error { kind: InvalidData, message: "bad \"x\"\n" })"},
        {"kind only", IoError::of_kind(IoErrorKind::UnexpectedEof), "Kind(UnexpectedEof)"},
        {"wrapped text error", IoError::custom_text(IoErrorKind::Other, "gone\tagain"),
         R"(Custom { kind: Other, error: "gone\tagain" })"},
        {"wrapped error with its own rendering", IoError::custom(IoErrorKind::TimedOut, "Timeout(3s)"),
         "Custom { kind: TimedOut, error: Timeout(3s) }"},
    };
    for (const IoTextCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(io_error_text(c.error), c.want);
    }
}

TEST(IoErrorText, KindOfEveryLinuxErrorNumber) {
    // Several numbers may share a kind: 1 and 13 are both PermissionDenied, 38 and 95 both
    // Unsupported. The mapping therefore can't be turned back into a number.
    const std::pair<int, std::string_view> named[] = {
        {1, "PermissionDenied"},    {2, "NotFound"},
        {4, "Interrupted"},         {7, "ArgumentListTooLong"},
        {11, "WouldBlock"},         {12, "OutOfMemory"},
        {13, "PermissionDenied"},   {16, "ResourceBusy"},
        {17, "AlreadyExists"},      {18, "CrossesDevices"},
        {20, "NotADirectory"},      {21, "IsADirectory"},
        {22, "InvalidInput"},       {26, "ExecutableFileBusy"},
        {27, "FileTooLarge"},       {28, "StorageFull"},
        {29, "NotSeekable"},        {30, "ReadOnlyFilesystem"},
        {31, "TooManyLinks"},       {32, "BrokenPipe"},
        {35, "Deadlock"},           {36, "InvalidFilename"},
        {38, "Unsupported"},        {39, "DirectoryNotEmpty"},
        {40, "FilesystemLoop"},     {95, "Unsupported"},
        {98, "AddrInUse"},          {99, "AddrNotAvailable"},
        {100, "NetworkDown"},       {101, "NetworkUnreachable"},
        {103, "ConnectionAborted"}, {104, "ConnectionReset"},
        {107, "NotConnected"},      {110, "TimedOut"},
        {111, "ConnectionRefused"}, {113, "HostUnreachable"},
        {115, "InProgress"},        {116, "StaleNetworkFileHandle"},
        {122, "QuotaExceeded"},
    };
    for (const auto& [code, kind] : named) {
        SCOPED_TRACE(code);
        EXPECT_EQ(kind_name(kind_of_errno(code)), kind);
    }
    // Many of these sit right beside mapped numbers, such as 3 between 2 and 4, 37 between 36 and
    // 38, and 102 between 101 and 103, so a mapping by ranges would fail here. Zero, -1 and 4096
    // check that values outside the usual numbers also get the fallback.
    for (const int code : {0, 3, 5, 9, 14, 33, 37, 94, 102, 123, 4096, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(kind_name(kind_of_errno(code)), "Uncategorized");
    }
}

}  // namespace
}  // namespace tavu::test
