// Readable GoogleTest output for the runner's records, so a failed comparison shows the values.
// Internal linkage: a test file that prints these records differently does not clash with this one.
#pragma once

#include <ostream>
#include <string>

#include "base/overloaded.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"

namespace tavu::test {

// Marked maybe_unused, like the printers below, because each including file gets its own copy and
// need not call it.
[[maybe_unused]] static const char* kind_text(TestKind kind) {
    switch (kind) {
        case TestKind::Unit: return "Unit";
        case TestKind::Integration: return "Integration";
        case TestKind::Doc: return "Doc";
        case TestKind::Unclassified: return "Unclassified";
    }
    // Reached only by a value outside the listed kinds. With no default case in the switch,
    // compilers can warn when a new kind lacks a name.
    return "?";
}

// GoogleTest finds PrintTo through the namespace of the printed type, so this must stay in the
// namespace of TestDescriptor.
[[maybe_unused]] static void PrintTo(const TestDescriptor& d, std::ostream* os) {
    *os << "{name: \"" << d.name << "\", pad: " << (d.name_pad == NamePad::PadRight ? "PadRight" : "Unpadded")
        << ", ignore: " << d.ignore;
    // The reason follows the flag, which prints as 0 or 1: a test ignored for "slow" shows
    // `ignore: 1 ("slow")`, and one without a reason just `ignore: 1`.
    if (d.ignore_message) *os << " (\"" << *d.ignore_message << "\")";
    *os << ", span: " << d.source_file << ":" << d.start_line << ":" << d.start_col << "-" << d.end_line << ":"
        << d.end_col << ", panic: ";
    // std::visit needs a handler for each alternative, so a new kind of expectation must get one
    // here before this compiles.
    std::visit(Overloaded{
                   [&](const NotExpected&) { *os << "NotExpected"; },
                   [&](const Expected&) { *os << "Expected"; },
                   [&](const ExpectedWithMessage& e) { *os << "ExpectedWithMessage(\"" << e.text << "\")"; },
                   [&](const ExpectedException& e) {
                       *os << "ExpectedException(" << e.type_name;
                       // The text is optional: without it only the type name stands in the
                       // parentheses.
                       if (e.text) *os << ", \"" << *e.text << "\"";
                       *os << ")";
                   },
               },
               d.panic_expectation);
    *os << ", compile_fail: " << d.compile_fail << ", no_run: " << d.no_run << ", kind: " << kind_text(d.kind) << "}";
}

namespace outcome {
// These printers sit in the nested namespace because the outcome types do, and the lookup by type
// searches there.
[[maybe_unused]] static void PrintTo(const Passed&, std::ostream* os) { *os << "Passed"; }
[[maybe_unused]] static void PrintTo(const Failed&, std::ostream* os) { *os << "Failed"; }
[[maybe_unused]] static void PrintTo(const FailedWithMessage& o, std::ostream* os) {
    *os << "FailedWithMessage(\"" << o.message << "\")";
}
[[maybe_unused]] static void PrintTo(const Ignored&, std::ostream* os) { *os << "Ignored"; }
// Only the sum and the median are shown, so two measurements that differ in another figure print
// alike.
[[maybe_unused]] static void PrintTo(const Measured& o, std::ostream* os) {
    *os << "Measured(sum " << o.summary.sum << ", median " << o.summary.median << ")";
}
[[maybe_unused]] static void PrintTo(const TimeLimitExceeded&, std::ostream* os) { *os << "TimeLimitExceeded"; }
}  // namespace outcome

}  // namespace tavu::test
