// Where the two standard libraries the runner builds with, GCC's libstdc++ and LLVM's libc++ (with
// libc++abi), differ in what they offer. Every such difference is settled here, so no other file
// asks which library it has.
//
// The same on both, for the record:
//   - <source_location>: libc++ has it from version 16; libstdc++ 12's needs a compiler builtin
//     that clang has from version 15. Where the compiler puts current()'s column is the
//     compiler's business, not the library's: for a defaulted argument GCC gives the call's
//     parenthesis and clang the expression's start (TAVU_HERE gives the same on both).
//   - <cxxabi.h>: both runtimes provide __cxa_demangle and __cxa_current_exception_type.
//
// Different, besides the type below:
//   - std::jthread: libstdc++ has it; libc++ 16 has none, so code that uses it asks the standard
//     feature macro __cpp_lib_jthread (from <version>).
//   - Demangled names: libc++ keeps its types in the inline namespace std::__1, and its runtime's
//     demangler closes nested template argument lists with ">>" where libstdc++'s writes "> >".
//     Type names in panic payloads are shown as the runtime spells them.
//   - The default terminate handler's text for an uncaught exception is each runtime's own.
#pragma once

#include <version>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace tavu::test {

// Thread cancellation unwinds the cancelled thread with an exception of the runtime's own, which a
// handler that catches everything must let go on. libstdc++ names its type, so such a handler
// catches this type first and rethrows. libc++abi has no such type and its catch (...) stops the
// unwinding, so cancelling a thread inside a test is not supported with libc++ (Debian's shared
// libc++ unwinds with LLVM's unwinder while glibc cancels through GCC's, and the process crashes
// before any handler runs). There the stand-in type below is never thrown and its handler is idle.
#if defined(__GLIBCXX__)
using ForcedUnwind = abi::__forced_unwind;
#else
struct ForcedUnwind {};
#endif

}  // namespace tavu::test
