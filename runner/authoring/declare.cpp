/*
 * Turns a declaration made by the test macros into a registered test case. The register functions
 * build a descriptor from the declaration, wrap the plain function pointer in a callable or bench
 * object, and pass both to the registry. Building the descriptor derives the qualified name from a
 * compiler-written function signature and translates the attributes into a panic expectation.
 * Attribute texts are only borrowed, so they are copied into strings on the way.
 */
#include "authoring/declare.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "authoring/registry.hpp"
#include "failure/panic_boundary.hpp"
#include "records/test_body.hpp"
#include "records/test_case.hpp"

namespace tavu::test {
namespace {

// The first entry is the spelling the others are rewritten to; it must contain no parenthesis,
// because the name parser cuts at the first one.
constexpr std::string_view ANONYMOUS_SCOPES[] = {"{anonymous}", "(anonymous namespace)"};

bool is_anonymous(std::string_view segment) {
    return std::find(std::begin(ANONYMOUS_SCOPES), std::end(ANONYMOUS_SCOPES), segment) != std::end(ANONYMOUS_SCOPES);
}

std::string owned(TextRef text) { return std::string(text.data, text.size); }

PanicExpectation expectation_of(const detail::DeclaredAttributes& attributes) {
    switch (attributes.panic) {
        case detail::PanicExpected::No: return NotExpected{};
        case detail::PanicExpected::Yes: return Expected{};
        case detail::PanicExpected::WithText: return ExpectedWithMessage{owned(attributes.expected_text)};
        case detail::PanicExpected::Exception: {
            // Both exception fields are set together when should_throw is applied, so the type
            // pointer can be dereferenced here.
            ExpectedException expected{demangled_type_name(*attributes.exception), attributes.is_expected_exception,
                                       std::nullopt};
            if (attributes.expected_text.present()) expected.text = owned(attributes.expected_text);
            return expected;
        }
    }
    return NotExpected{};
}

}  // namespace

namespace detail {

// The bodies of declarations, called through these (backtraces end their short form here).
struct DeclaredTest {
    void (*body)();
    BodyResult operator()() const {
        // An exception from the body leaves before success is returned, so only a normal return
        // counts as success.
        body();
        return BodyResult::success();
    }
};

class DeclaredBench final : public BenchObject {
public:
    explicit DeclaredBench(void (*body)(BenchContext&)) : body_(body) {}
    BodyResult run(BenchContext& context) override {
        body_(context);
        return BodyResult::success();
    }

private:
    void (*body_)(BenchContext&);
};

std::string qualified_test_name(TextRef scope_probe, TextRef identifier) {
    // Some compilers spell anonymous namespaces with a space and parentheses; take them out of the
    // way before looking for the parameter list and the return type.
    std::string signature(scope_probe.data, scope_probe.size);
    for (const std::string_view anonymous : ANONYMOUS_SCOPES) {
        // The search resumes one past the last match because the first spelling is replaced by
        // itself; resuming at the match would loop forever.
        for (auto at = signature.find(anonymous); at != std::string::npos; at = signature.find(anonymous, at + 1)) {
            signature.replace(at, anonymous.size(), ANONYMOUS_SCOPES[0]);
        }
    }
    std::string_view qualified(signature);
    qualified = qualified.substr(0, qualified.find('('));
    // Drops the return type. For "const char* a::{anonymous}::probe" the last match is the space
    // after the asterisk, leaving "a::{anonymous}::probe"; with "char *a::probe" it is the
    // asterisk itself.
    const auto type_end = qualified.find_last_of(" *&");
    if (type_end != std::string_view::npos) qualified.remove_prefix(type_end + 1);

    std::string name;
    // Every segment but the last (the probe's own name) is an enclosing namespace.
    for (auto separator = qualified.find("::"); separator != std::string_view::npos; separator = qualified.find("::")) {
        const std::string_view segment = qualified.substr(0, separator);
        if (!is_anonymous(segment)) {
            name.append(segment);
            name.append("::");
        }
        // Skips the segment and its two colons, so the loop ends once only the probe's own name is
        // left.
        qualified.remove_prefix(separator + 2);
    }
    name.append(identifier.data, identifier.size);
    return name;
}

TestDescriptor declared_descriptor(const Declaration& declaration) {
    const DeclaredAttributes& attributes = declaration.attributes;
    TestDescriptor d;
    d.name = qualified_test_name(declaration.scope_probe, declaration.identifier);
    d.ignore = attributes.ignore;
    if (attributes.ignore_reason.present()) d.ignore_message = owned(attributes.ignore_reason);
    d.source_file = declaration.file;
    d.start_line = declaration.line;
    // The macro's column plus the marker gives the identifier's start: TAVU_BENCH(tokenize) at
    // column 5 starts at 5 + 11 = 16 and ends, exclusively, at 16 + 8 = 24.
    d.start_col = declaration.column + declaration.marker_length;
    d.end_line = d.start_line;
    d.end_col = d.start_col + std::string_view(declaration.identifier).size();
    d.panic_expectation = expectation_of(attributes);
    d.kind = attributes.kind;
    return d;
}

bool register_test_function(const Declaration& declaration, void (*body)()) {
    register_test(TestCase{declared_descriptor(declaration), TestClosure{DeclaredTest{body}}});
    // The value initialises a static bool in the macro, which is what makes registration run.
    return true;
}

bool register_bench_function(const Declaration& declaration, void (*body)(BenchContext& context)) {
    register_test(TestCase{declared_descriptor(declaration), BenchClosure{std::make_unique<DeclaredBench>(body)}});
    return true;
}

}  // namespace detail
}  // namespace tavu::test
