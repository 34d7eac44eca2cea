// Input/output and operating-system errors as values, and their one text form.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace tavu::test {

enum class IoErrorKind {
    NotFound,
    PermissionDenied,
    ConnectionRefused,
    ConnectionReset,
    HostUnreachable,
    NetworkUnreachable,
    ConnectionAborted,
    NotConnected,
    AddrInUse,
    AddrNotAvailable,
    NetworkDown,
    BrokenPipe,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    FilesystemLoop,
    StaleNetworkFileHandle,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    StorageFull,
    NotSeekable,
    QuotaExceeded,
    FileTooLarge,
    ResourceBusy,
    ExecutableFileBusy,
    Deadlock,
    CrossesDevices,
    TooManyLinks,
    InvalidFilename,
    ArgumentListTooLong,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    InProgress,
    Other,
    Uncategorized,
};

// The kind's name as the error texts show it ("NotFound", "BrokenPipe", ...).
std::string_view kind_name(IoErrorKind kind);

// The kind of a Linux error number (unknown numbers are Uncategorized).
IoErrorKind kind_of_errno(int code);

// One error in one of four forms; io_error_text renders each form differently.
class IoError {
public:
    enum class Form { Os, SimpleMessage, Simple, Custom };

    static IoError from_errno(int code);
    static IoError with_message(IoErrorKind kind, std::string message);
    static IoError of_kind(IoErrorKind kind);
    // `wrapped` is the wrapped error's own rendering, already formatted.
    static IoError custom(IoErrorKind kind, std::string wrapped_rendering);
    // A custom error wrapping a plain text error (rendered as quoted text).
    static IoError custom_text(IoErrorKind kind, std::string_view text);
    // The write that accepted no bytes.
    static IoError write_zero();

    Form form() const { return form_; }
    IoErrorKind kind() const { return kind_; }
    int os_code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    IoError(Form form, IoErrorKind kind, int code, std::string message)
        : form_(form), kind_(kind), code_(code), message_(std::move(message)) {}

    Form form_ = Form::Simple;
    IoErrorKind kind_ = IoErrorKind::Other;
    int code_ = 0;
    std::string message_;
};

std::string io_error_text(const IoError& error);

// The C library's description of an error number ("No such file or directory").
std::string os_error_description(int code);
// "description (os error N)": how an error number reads inside a runner's message.
std::string os_error_text(int code);

// The status of an output operation: success, or the first I/O error.
using IoStatus = Result<void, IoError>;

inline Err<IoError> io_failure(IoError error) { return Err<IoError>{std::move(error)}; }

}  // namespace tavu::test
