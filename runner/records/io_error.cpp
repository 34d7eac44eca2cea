/*
 * Builds I/O errors in four forms and renders them as text. An error number is mapped to a kind
 * through a table, while the other factories take the kind from their caller or fix it themselves.
 * The rendering switches on the form, which decides whether the stored message is quoted, printed
 * as it stands or ignored. Descriptions of error numbers are not stored but fetched from the C
 * library each time text is made.
 */
#include "records/io_error.hpp"

#include <cstring>

#include "records/quoted_text.hpp"

namespace tavu::test {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// kind added without a name. The return after it covers a value outside the enumeration.
std::string_view kind_name(IoErrorKind kind) {
    switch (kind) {
        case IoErrorKind::NotFound: return "NotFound";
        case IoErrorKind::PermissionDenied: return "PermissionDenied";
        case IoErrorKind::ConnectionRefused: return "ConnectionRefused";
        case IoErrorKind::ConnectionReset: return "ConnectionReset";
        case IoErrorKind::HostUnreachable: return "HostUnreachable";
        case IoErrorKind::NetworkUnreachable: return "NetworkUnreachable";
        case IoErrorKind::ConnectionAborted: return "ConnectionAborted";
        case IoErrorKind::NotConnected: return "NotConnected";
        case IoErrorKind::AddrInUse: return "AddrInUse";
        case IoErrorKind::AddrNotAvailable: return "AddrNotAvailable";
        case IoErrorKind::NetworkDown: return "NetworkDown";
        case IoErrorKind::BrokenPipe: return "BrokenPipe";
        case IoErrorKind::AlreadyExists: return "AlreadyExists";
        case IoErrorKind::WouldBlock: return "WouldBlock";
        case IoErrorKind::NotADirectory: return "NotADirectory";
        case IoErrorKind::IsADirectory: return "IsADirectory";
        case IoErrorKind::DirectoryNotEmpty: return "DirectoryNotEmpty";
        case IoErrorKind::ReadOnlyFilesystem: return "ReadOnlyFilesystem";
        case IoErrorKind::FilesystemLoop: return "FilesystemLoop";
        case IoErrorKind::StaleNetworkFileHandle: return "StaleNetworkFileHandle";
        case IoErrorKind::InvalidInput: return "InvalidInput";
        case IoErrorKind::InvalidData: return "InvalidData";
        case IoErrorKind::TimedOut: return "TimedOut";
        case IoErrorKind::WriteZero: return "WriteZero";
        case IoErrorKind::StorageFull: return "StorageFull";
        case IoErrorKind::NotSeekable: return "NotSeekable";
        case IoErrorKind::QuotaExceeded: return "QuotaExceeded";
        case IoErrorKind::FileTooLarge: return "FileTooLarge";
        case IoErrorKind::ResourceBusy: return "ResourceBusy";
        case IoErrorKind::ExecutableFileBusy: return "ExecutableFileBusy";
        case IoErrorKind::Deadlock: return "Deadlock";
        case IoErrorKind::CrossesDevices: return "CrossesDevices";
        case IoErrorKind::TooManyLinks: return "TooManyLinks";
        case IoErrorKind::InvalidFilename: return "InvalidFilename";
        case IoErrorKind::ArgumentListTooLong: return "ArgumentListTooLong";
        case IoErrorKind::Interrupted: return "Interrupted";
        case IoErrorKind::Unsupported: return "Unsupported";
        case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
        case IoErrorKind::OutOfMemory: return "OutOfMemory";
        case IoErrorKind::InProgress: return "InProgress";
        case IoErrorKind::Other: return "Other";
        case IoErrorKind::Uncategorized: return "Uncategorized";
    }
    return "Uncategorized";
}

// The numbers are Linux's own (asm-generic/errno*.h): written out rather than as <cerrno> macros so
// the table reads as the kernel's, and so numbers that share a macro on some libc (EAGAIN and
// EWOULDBLOCK, ENOTSUP and EOPNOTSUPP) cannot collide as duplicate cases.
IoErrorKind kind_of_errno(int code) {
    // Several numbers may share one kind, so the mapping cannot be reversed; an Os error keeps its
    // number beside the kind for that reason. InvalidData, WriteZero, UnexpectedEof and Other are
    // never produced here and come only from callers that name a kind.
    switch (code) {
        // EPERM (1) and EACCES (13) both count as a refused permission.
        case 1:
        case 13: return IoErrorKind::PermissionDenied;
        case 2: return IoErrorKind::NotFound;
        case 4: return IoErrorKind::Interrupted;
        case 7: return IoErrorKind::ArgumentListTooLong;
        case 11: return IoErrorKind::WouldBlock;
        case 12: return IoErrorKind::OutOfMemory;
        case 16: return IoErrorKind::ResourceBusy;
        case 17: return IoErrorKind::AlreadyExists;
        case 18: return IoErrorKind::CrossesDevices;
        case 20: return IoErrorKind::NotADirectory;
        case 21: return IoErrorKind::IsADirectory;
        case 22: return IoErrorKind::InvalidInput;
        case 26: return IoErrorKind::ExecutableFileBusy;
        case 27: return IoErrorKind::FileTooLarge;
        case 28: return IoErrorKind::StorageFull;
        case 29: return IoErrorKind::NotSeekable;
        case 30: return IoErrorKind::ReadOnlyFilesystem;
        case 31: return IoErrorKind::TooManyLinks;
        case 32: return IoErrorKind::BrokenPipe;
        case 35: return IoErrorKind::Deadlock;
        case 36: return IoErrorKind::InvalidFilename;
        // ENOSYS (38) and EOPNOTSUPP (95) share one kind: a missing system call and an operation
        // the object does not support.
        case 38:
        case 95: return IoErrorKind::Unsupported;
        case 39: return IoErrorKind::DirectoryNotEmpty;
        case 40: return IoErrorKind::FilesystemLoop;
        case 98: return IoErrorKind::AddrInUse;
        case 99: return IoErrorKind::AddrNotAvailable;
        case 100: return IoErrorKind::NetworkDown;
        case 101: return IoErrorKind::NetworkUnreachable;
        case 103: return IoErrorKind::ConnectionAborted;
        case 104: return IoErrorKind::ConnectionReset;
        case 107: return IoErrorKind::NotConnected;
        case 110: return IoErrorKind::TimedOut;
        case 111: return IoErrorKind::ConnectionRefused;
        case 113: return IoErrorKind::HostUnreachable;
        case 115: return IoErrorKind::InProgress;
        case 116: return IoErrorKind::StaleNetworkFileHandle;
        case 122: return IoErrorKind::QuotaExceeded;
        default: return IoErrorKind::Uncategorized;
    }
}

// The message stays empty because io_error_text looks the description up from the code.
IoError IoError::from_errno(int code) { return IoError(Form::Os, kind_of_errno(code), code, {}); }

// The message is kept raw and gets its quotes only in io_error_text, so callers must not quote it
// beforehand.
IoError IoError::with_message(IoErrorKind kind, std::string message) {
    return IoError(Form::SimpleMessage, kind, 0, std::move(message));
}

IoError IoError::of_kind(IoErrorKind kind) { return IoError(Form::Simple, kind, 0, {}); }

// The rendering is later inserted without quotes or escapes, so it must already be in its final
// form. The code is 0 here, as in each form but Os, and means nothing.
IoError IoError::custom(IoErrorKind kind, std::string wrapped_rendering) {
    return IoError(Form::Custom, kind, 0, std::move(wrapped_rendering));
}

// Quoting happens here because the Custom form prints its message verbatim: the text bad with kind
// Other ends up as Custom { kind: Other, error: "bad" }.
IoError IoError::custom_text(IoErrorKind kind, std::string_view text) { return custom(kind, quoted_text(text)); }

IoError IoError::write_zero() { return with_message(IoErrorKind::WriteZero, "failed to write whole buffer"); }

// Only the Os form reads the code, and only SimpleMessage and Custom read the message. For
// example, from_errno(2) gives Os { code: 2, kind: NotFound, message: "No such file or directory"
// }.
std::string io_error_text(const IoError& error) {
    const std::string kind(kind_name(error.kind()));
    switch (error.form()) {
        case IoError::Form::Os:
            return "Os { code: " + std::to_string(error.os_code()) + ", kind: " + kind +
                   ", message: " + quoted_text(os_error_description(error.os_code())) + " }";
        case IoError::Form::SimpleMessage:
            return "Error { kind: " + kind + ", message: " + quoted_text(error.message()) + " }";
        case IoError::Form::Simple: return "Kind(" + kind + ")";
        case IoError::Form::Custom: return "Custom { kind: " + kind + ", error: " + error.message() + " }";
    }
    // Reached only if the form holds a value outside its enumeration; the bare kind name is then
    // the whole text.
    return kind;
}

std::string os_error_description(int code) {
    char buffer[256];  // longer than any description the C library has
    // This needs the GNU strerror_r, which returns a pointer to the text. That pointer may lead to
    // a constant string and leave the buffer untouched, so the returned value must be used and not
    // the buffer. The conversion to std::string copies the text before the buffer goes out of
    // scope.
    return strerror_r(code, buffer, sizeof buffer);
}

// For 2 this reads: No such file or directory (os error 2).
std::string os_error_text(int code) { return os_error_description(code) + " (os error " + std::to_string(code) + ")"; }

}  // namespace tavu::test
