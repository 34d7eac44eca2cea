/*
 * Collects the calling thread's stack, cuts it down to the part worth showing and prints it.
 * capture_backtrace unwinds into a fixed array of code addresses, then opens a libdwfl session on
 * the running process, through which symbolise turns each address into one or more frames.
 * select_frames recognises the runner's own frames by parts of their demangled names, so its
 * result depends on the names symbolise found. render_frames formats whatever list it is given.
 * Each lookup that fails leaves a field empty or zero instead of failing the backtrace, down to
 * frames with nothing but an address.
 */
#include "failure/backtrace.hpp"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/demangle.hpp"
#include "base/shared_library.hpp"

namespace tavu::test::detail {
namespace {

// Bounds the unwinding, as in runaway recursion. The innermost frames are kept; those beyond the
// limit, possibly including the entry into the test body, are dropped.
constexpr std::size_t MAX_FRAMES = 256;

struct ReturnAddresses {
    std::array<std::uintptr_t, MAX_FRAMES> addresses{};
    std::size_t count = 0;
};

// Called by _Unwind_Backtrace once per frame, innermost first. Any result but _URC_NO_REASON ends
// the walk, which is how a full array or a null address stops it.
_Unwind_Reason_Code collect_address(_Unwind_Context* context, void* raw) {
    auto& collected = *static_cast<ReturnAddresses*>(raw);
    if (collected.count == MAX_FRAMES) return _URC_END_OF_STACK;
    // Set to nonzero by the unwinder when the address is already that of the interrupted
    // instruction, as in a signal frame; it must not be decremented then. Otherwise, a five-byte
    // call at 0x1000 returns to 0x1005, and 0x1004 is looked up: 0x1005 may belong to another
    // line, or to the next function when the call never returns.
    int before_instruction = 0;
    std::uintptr_t address = _Unwind_GetIPInfo(context, &before_instruction);
    if (address == 0) return _URC_END_OF_STACK;
    // A return address points after the call; the call itself is what the frame is about.
    if (before_instruction == 0) --address;
    collected.addresses[collected.count++] = address;
    return _URC_NO_REASON;
}

// The functions of elfutils' libdw the frames are symbolised with. The library is loaded when the
// first backtrace is written, so that a test program neither carries it nor maps it at start-up;
// without it, frames show their addresses only.
struct LibDw {
    static constexpr const char* SONAME = "libdw.so.1";

    // decltype takes the signatures from the elfutils headers without referring to the symbols, so
    // nothing needs linking. The leading :: names the library's function, not the member being
    // declared.
    decltype(&::dwfl_begin) dwfl_begin = nullptr;
    decltype(&::dwfl_end) dwfl_end = nullptr;
    decltype(&::dwfl_report_begin) dwfl_report_begin = nullptr;
    decltype(&::dwfl_report_end) dwfl_report_end = nullptr;
    decltype(&::dwfl_linux_proc_report) dwfl_linux_proc_report = nullptr;
    decltype(&::dwfl_linux_proc_find_elf) dwfl_linux_proc_find_elf = nullptr;
    decltype(&::dwfl_addrmodule) dwfl_addrmodule = nullptr;
    decltype(&::dwfl_module_addrinfo) dwfl_module_addrinfo = nullptr;
    decltype(&::dwfl_module_addrdie) dwfl_module_addrdie = nullptr;
    decltype(&::dwfl_module_nextcu) dwfl_module_nextcu = nullptr;
    decltype(&::dwarf_haspc) dwarf_haspc = nullptr;
    decltype(&::dwarf_getsrc_die) dwarf_getsrc_die = nullptr;
    decltype(&::dwarf_linesrc) dwarf_linesrc = nullptr;
    decltype(&::dwarf_lineno) dwarf_lineno = nullptr;
    decltype(&::dwarf_linecol) dwarf_linecol = nullptr;
    decltype(&::dwarf_getscopes) dwarf_getscopes = nullptr;
    decltype(&::dwarf_tag) dwarf_tag = nullptr;
    decltype(&::dwarf_attr) dwarf_attr = nullptr;
    decltype(&::dwarf_attr_integrate) dwarf_attr_integrate = nullptr;
    decltype(&::dwarf_formstring) dwarf_formstring = nullptr;
    decltype(&::dwarf_formudata) dwarf_formudata = nullptr;
    decltype(&::dwarf_getsrcfiles) dwarf_getsrcfiles = nullptr;
    decltype(&::dwarf_filesrc) dwarf_filesrc = nullptr;

    // True only when every function was found. The chain stops at the first one missing and leaves
    // the later pointers null, so the table is usable only after a true result.
    bool bind(const SharedLibrary& library) {
        return library.load("dwfl_begin", dwfl_begin) && library.load("dwfl_end", dwfl_end) &&
               library.load("dwfl_report_begin", dwfl_report_begin) &&
               library.load("dwfl_report_end", dwfl_report_end) &&
               library.load("dwfl_linux_proc_report", dwfl_linux_proc_report) &&
               library.load("dwfl_linux_proc_find_elf", dwfl_linux_proc_find_elf) &&
               library.load("dwfl_addrmodule", dwfl_addrmodule) &&
               library.load("dwfl_module_addrinfo", dwfl_module_addrinfo) &&
               library.load("dwfl_module_addrdie", dwfl_module_addrdie) &&
               library.load("dwfl_module_nextcu", dwfl_module_nextcu) && library.load("dwarf_haspc", dwarf_haspc) &&
               library.load("dwarf_getsrc_die", dwarf_getsrc_die) && library.load("dwarf_linesrc", dwarf_linesrc) &&
               library.load("dwarf_lineno", dwarf_lineno) && library.load("dwarf_linecol", dwarf_linecol) &&
               library.load("dwarf_getscopes", dwarf_getscopes) && library.load("dwarf_tag", dwarf_tag) &&
               library.load("dwarf_attr", dwarf_attr) && library.load("dwarf_attr_integrate", dwarf_attr_integrate) &&
               library.load("dwarf_formstring", dwarf_formstring) && library.load("dwarf_formudata", dwarf_formudata) &&
               library.load("dwarf_getsrcfiles", dwarf_getsrcfiles) && library.load("dwarf_filesrc", dwarf_filesrc);
    }
};

// Only debug information inside the loaded files is used: looking further could reach the network.
int no_separate_debuginfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word, char**) {
    // Reports to libdwfl that no separate file was found.
    return -1;
}

// Carries the function table because dwfl_end is reachable only through it. unique_ptr skips the
// deleter for a null session, so `dw` may be null as long as no session exists.
struct DwflDeleter {
    const LibDw* dw;
    void operator()(Dwfl* dwfl) const { dw->dwfl_end(dwfl); }
};

// An empty file and a zero line or column mean unknown; the lookups below rely on these defaults
// when they fail.
struct SourcePosition {
    std::string file;
    int line = 0;
    int column = 0;
};

// Linkage names come first: demangled, they carry the namespaces and parameter lists that the name
// markers further down match against. DW_AT_name is just the bare identifier. dwarf_attr_integrate
// is needed because an inlined call's entry usually holds no name itself but refers to the
// function's abstract definition.
std::string inlined_function_name(const LibDw& dw, Dwarf_Die* die) {
    Dwarf_Attribute attribute;
    for (const int name_kind : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
        if (dw.dwarf_attr_integrate(die, name_kind, &attribute) != nullptr) {
            if (const char* linkage = dw.dwarf_formstring(&attribute)) return demangle(linkage);
        }
    }
    if (dw.dwarf_attr_integrate(die, DW_AT_name, &attribute) != nullptr) {
        if (const char* name = dw.dwarf_formstring(&attribute)) return name;
    }
    return {};
}

// Where the inlined function was called from, which is the position to show for the frame around
// it. File, line and column are read independently: dwarf_formudata fails on a missing attribute,
// and that part then stays unknown.
SourcePosition call_site_of(const LibDw& dw, Dwarf_Die* inlined, Dwarf_Die* compile_unit) {
    SourcePosition position;
    Dwarf_Attribute attribute;
    Dwarf_Word value = 0;
    Dwarf_Files* files = nullptr;
    std::size_t file_count = 0;
    // The file attribute is an index into the unit's file table, hence the check against
    // file_count before it is used.
    if (dw.dwarf_formudata(dw.dwarf_attr(inlined, DW_AT_call_file, &attribute), &value) == 0 &&
        dw.dwarf_getsrcfiles(compile_unit, &files, &file_count) == 0 && value < file_count) {
        if (const char* file = dw.dwarf_filesrc(files, value, nullptr, nullptr)) position.file = file;
    }
    if (dw.dwarf_formudata(dw.dwarf_attr(inlined, DW_AT_call_line, &attribute), &value) == 0) {
        position.line = static_cast<int>(value);
    }
    if (dw.dwarf_formudata(dw.dwarf_attr(inlined, DW_AT_call_column, &attribute), &value) == 0) {
        position.column = static_cast<int>(value);
    }
    return position;
}

// The compile unit holding `address`, found through the module's address ranges table, or by asking
// each unit when there is none (clang leaves it out unless asked to write it).
Dwarf_Die* compile_unit_at(const LibDw& dw, Dwfl_Module* module, std::uintptr_t address, Dwarf_Addr& bias) {
    // `bias` is the difference between addresses in the process and those in the module's debug
    // information. With a bias of 0x7f0000000000, address 0x7f0000001234 is looked up as 0x1234.
    // Each call here overwrites it, so on success it belongs to the returned unit.
    if (Dwarf_Die* unit = dw.dwfl_module_addrdie(module, address, &bias)) return unit;
    for (Dwarf_Die* unit = dw.dwfl_module_nextcu(module, nullptr, &bias); unit != nullptr;
         unit = dw.dwfl_module_nextcu(module, unit, &bias)) {
        // dwarf_haspc returns -1 on an error, so only an exact 1 counts as a match.
        if (dw.dwarf_haspc(unit, address - bias) == 1) return unit;
    }
    return nullptr;
}

// The frames of one code address: the inlined calls at it, innermost first, then its function.
void symbolise(const LibDw* dw, Dwfl* dwfl, std::uintptr_t address, std::vector<BacktraceFrame>& frames) {
    BacktraceFrame outer;
    outer.address = address;
    // `dw` may be null, but only when `dwfl` is null too, so testing the session covers both.
    Dwfl_Module* module = dwfl != nullptr ? dw->dwfl_addrmodule(dwfl, address) : nullptr;
    // Without a session, or for code in no known module, the frame keeps its address alone, so it
    // still shows in the report.
    if (module == nullptr) {
        frames.push_back(std::move(outer));
        return;
    }
    GElf_Off offset = 0;
    GElf_Sym symbol;
    // This name comes from the symbol table, so a function can be named even where there is no
    // debug information.
    outer.function = demangle(dw->dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr));

    Dwarf_Addr bias = 0;
    Dwarf_Die* compile_unit = compile_unit_at(*dw, module, address, bias);
    // The position to give to the next frame pushed. It starts as the line of the instruction
    // itself and moves outwards to the call site after each inlined frame.
    SourcePosition position;
    if (Dwarf_Line* line = compile_unit != nullptr ? dw->dwarf_getsrc_die(compile_unit, address - bias) : nullptr) {
        if (const char* file = dw->dwarf_linesrc(line, nullptr, nullptr)) position.file = file;
        dw->dwarf_lineno(line, &position.line);
        dw->dwarf_linecol(line, &position.column);
    }

    Dwarf_Die* scopes = nullptr;
    // Scopes are ordered innermost first. The count is -1 on an error, which skips the loop just
    // as 0 does.
    const int scope_count = compile_unit != nullptr ? dw->dwarf_getscopes(compile_unit, address - bias, &scopes) : 0;
    for (int i = 0; i < scope_count; ++i) {
        const int tag = dw->dwarf_tag(&scopes[i]);
        // The enclosing real function is the `outer` frame, pushed after the loop. Other scopes,
        // such as lexical blocks, get no frame.
        if (tag == DW_TAG_subprogram) break;
        if (tag != DW_TAG_inlined_subroutine) continue;
        BacktraceFrame inlined;
        inlined.address = address;
        inlined.function = inlined_function_name(*dw, &scopes[i]);
        inlined.file = std::move(position.file);
        inlined.line = position.line;
        inlined.column = position.column;
        frames.push_back(std::move(inlined));
        position = call_site_of(*dw, &scopes[i], compile_unit);
    }
    // libdw allocates the array with malloc and leaves it to the caller; freeing null is harmless
    // when no scopes were looked up.
    std::free(scopes);

    outer.file = std::move(position.file);
    outer.line = position.line;
    outer.column = position.column;
    frames.push_back(std::move(outer));
}

// Matches substrings, so a return type before the name does not matter. Markers ending in "(" or
// "<" match a complete function name, the others any name that continues them. A frame without a
// name matches none.
bool names_any(const BacktraceFrame& frame, std::initializer_list<std::string_view> markers) {
    return std::any_of(markers.begin(), markers.end(),
                       [&](std::string_view marker) { return frame.function.find(marker) != std::string::npos; });
}

// A function of namespace std, possibly shown after its return type ("void std::__invoke_impl<...>(...)").
bool is_standard_library_call(const BacktraceFrame& frame) {
    // Cutting at the first "<" or "(" keeps argument types out of the test: "void
    // std::__invoke_impl<...>" becomes "void std::__invoke_impl" and matches, while "run(int,
    // std::string)" becomes "run" and does not.
    const std::string_view name = frame.function;
    const std::string_view qualified_name = name.substr(0, name.find_first_of("<("));
    return qualified_name.substr(0, 5) == "std::" || qualified_name.find(" std::") != std::string_view::npos;
}

// Frames of the code that raises and reports panics.
bool is_panic_machinery(const BacktraceFrame& frame) {
    return names_any(frame,
                     {"tavu::test::write_panic_report(", "tavu::test::RaisePanic::operator()(",
                      "tavu::test::panic_with_payload(", "tavu::test::RaisePanicAny::operator()<",
                      "tavu::test::detail::MacroSite::", "tavu::test::detail::payload_of_foreign_exception",
                      "tavu::test::detail::panic_with_", "tavu::test::detail::raise_", "tavu::test::detail::record_"});
}

// The frames through which the runner entered a test body, and the boundary that catches its panics
// (where an exception from the body, long unwound, is reported).
bool is_body_entry(const BacktraceFrame& frame) {
    return names_any(frame, {"tavu::test::detail::enter_test_body(", "tavu::test::detail::invoke_test_body<",
                             "call_at_boundary<", "tavu::test::detail::DeclaredTest::",
                             "tavu::test::detail::DeclaredBench::", "tavu::test::detail::DeclaredTableRow::",
                             "tavu::test::detail::thread_body<", "tavu::test::detail::call_thread_function<"});
}

}  // namespace

// Must stay out of line: the loop below drops the first address as this function's own, and would
// lose the caller's frame if the two were merged.
[[gnu::noinline]] std::vector<BacktraceFrame> capture_backtrace() {
    ReturnAddresses collected;
    _Unwind_Backtrace(&collect_address, &collected);

    // Null when the library is unavailable; no session is opened then.
    const LibDw* const dw = loaded_library<LibDw>();
    // The session keeps a pointer to its callbacks: they outlive it.
    Dwfl_Callbacks callbacks{};
    std::unique_ptr<Dwfl, DwflDeleter> dwfl(nullptr, DwflDeleter{dw});
    if (dw != nullptr) {
        callbacks.find_elf = dw->dwfl_linux_proc_find_elf;
        callbacks.find_debuginfo = &no_separate_debuginfo;
        dwfl.reset(dw->dwfl_begin(&callbacks));
    }
    if (dwfl) {
        dw->dwfl_report_begin(dwfl.get());
        // Registers the modules mapped into this process. This has to be completed by
        // dwfl_report_end before any address is looked up; if either step fails, the session is
        // dropped and frames show addresses only.
        if (dw->dwfl_linux_proc_report(dwfl.get(), ::getpid()) != 0 ||
            dw->dwfl_report_end(dwfl.get(), nullptr, nullptr) != 0) {
            dwfl.reset();
        }
    }
    std::vector<BacktraceFrame> frames;
    // The first address is inside this function.
    for (std::size_t i = 1; i < collected.count; ++i) symbolise(dw, dwfl.get(), collected.addresses[i], frames);
    return frames;
}

// Takes the frames by value, so the chosen range can be moved out rather than copied.
std::vector<BacktraceFrame> select_frames(std::vector<BacktraceFrame> frames, BacktraceStyle style) {
    switch (style) {
        case BacktraceStyle::Full: {
            // Everything from the reporter down; what lies above it only gathered these frames.
            const auto reporter = std::find_if(frames.begin(), frames.end(), is_panic_machinery);
            // Without a recognisable reporter, for instance when no names were found, nothing is
            // cut.
            if (reporter == frames.end()) return frames;
            return {std::make_move_iterator(reporter), std::make_move_iterator(frames.end())};
        }
        case BacktraceStyle::Short: {
            // The innermost entry frame ends the range and is itself excluded. When there is none,
            // the range runs to the outermost frame.
            auto end = std::find_if(frames.begin(), frames.end(), is_body_entry);
            // Calls inlined into the entry frame, and the standard library's calling machinery right
            // above it (std::invoke, std::function), belong to the entry too.
            if (end != frames.end()) {
                // Frames symbolised from one code address share it, which identifies the calls
                // inlined into the entry frame.
                const std::uintptr_t entry_address = end->address;
                while (end != frames.begin() &&
                       (std::prev(end)->address == entry_address || is_standard_library_call(*std::prev(end)))) {
                    --end;
                }
            }
            // Searches outwards-in from `end`, so it finds the outermost machinery frame above the
            // entry. With frames 0 capture, 1 and 2 machinery, 3 helper, 4 test body, 5
            // std::invoke and 6 entry, `end` moves from 6 to 5, the search stops at 2, and frames
            // 3 and 4 remain. If no machinery is found, base() is the first frame.
            const auto last_machinery =
                std::find_if(std::make_reverse_iterator(end), frames.rend(), is_panic_machinery);
            const auto begin = last_machinery.base();  // just below the last machinery frame
            return {std::make_move_iterator(begin), std::make_move_iterator(end)};
        }
    }
    // Both styles return above; this serves only a value that is no enumerator.
    return frames;
}

// Numbers follow the positions in the given list, so a selection made by select_frames starts
// again at 0.
std::string render_frames(const std::vector<BacktraceFrame>& frames) {
    static constexpr char HEX_DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const BacktraceFrame& frame = frames[i];
        const std::string index = std::to_string(i);
        // Right-aligns the index to four columns: 7 gets three spaces, and an index of four or
        // more digits gets none.
        text.append(index.size() < 4 ? 4 - index.size() : 0, ' ').append(index).append(": ");
        if (!frame.function.empty()) {
            text += frame.function;
        } else {
            std::string address;
            // Takes the lowest hex digit first and puts each in front: 0x1a2 yields 2, a, 1 and
            // reads "1a2". Zero yields no digits, which is why an empty result is printed as "0".
            for (std::uintptr_t value = frame.address; value != 0; value >>= 4) {
                address.insert(address.begin(), HEX_DIGITS[value & 0xf]);
            }
            text.append("<unknown> at 0x").append(address.empty() ? "0" : address);
        }
        text += '\n';
        if (!frame.file.empty()) {
            text.append("             at ").append(frame.file);
            if (frame.line > 0) text.append(":").append(std::to_string(frame.line));
            // A column means nothing without its line, so it is printed only when both are known.
            if (frame.line > 0 && frame.column > 0) text.append(":").append(std::to_string(frame.column));
            text += '\n';
        }
    }
    return text;
}

}  // namespace tavu::test::detail
