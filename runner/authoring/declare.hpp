// Declaring tests and benchmarks in C++ source files. Each declaration registers itself before
// main() runs; registered_tests() (registry.hpp) hands them to the runner sorted by name.
//
//   namespace parser {
//   TAVU_TEST(empty_input) { ... }                                     // "parser::empty_input"
//   TAVU_TEST(rejects_garbage, should_panic("unexpected byte")) { ... }
//   TAVU_TEST(bounds, should_throw<std::out_of_range>("index")) { ... }
//   TAVU_TEST(talks_to_card, ignore("needs a card"), integration_test) { ... }
//   TAVU_BENCH(tokenize, bench) { ... bench ... }                       // bench: BenchContext&
//   }
//
// Tables of cases (tables.hpp) and tests around a fixture (fixture.hpp) are declared the same way.
//
// Attributes, in any order, at most one of each group:
//   should_panic | should_panic("substring")    the body must panic (with that text in its message)
//     | should_throw<E> | should_throw<E>("substring")
//                                               the body must throw an E, or a type derived from it
//                                               (with that text in its what())
//   ignore | ignore("reason")                   not run unless ignored tests are asked for
//   unit_test (default) | integration_test | doc_test | unclassified
//
// Declare tests at namespace scope in source files: one in a header would be registered by every
// file that includes it, and two tests of one name stop the program before it runs any. The name
// is the identifier prefixed with the enclosing namespaces, anonymous ones left out. The recorded
// span is the identifier's, as written directly after the opening parenthesis:
// `TAVU_TEST(empty_input)` at column 1 spans columns 11 to 22.
#pragma once

#include <iosfwd>
#include <source_location>
#include <type_traits>
#include <typeinfo>

#include "base/text_ref.hpp"
#include "records/test_kind.hpp"

namespace tavu::test {

class BenchContext;     // execution/bench_context.hpp
struct TestDescriptor;  // records/test_descriptor.hpp

namespace attributes {

struct ShouldPanicWith {
    TextRef expected;
};
struct ShouldPanic {
    constexpr ShouldPanicWith operator()(TextRef expected) const { return {expected}; }
};
struct IgnoreBecause {
    TextRef reason;
};
struct Ignore {
    constexpr IgnoreBecause operator()(TextRef reason) const { return {reason}; }
};
template <class E>
struct ShouldThrowWith {
    TextRef expected;
};
template <class E>
struct ShouldThrow {
    constexpr ShouldThrowWith<E> operator()(TextRef expected) const { return {expected}; }
};
struct Kind {
    TestKind kind;
};

inline constexpr ShouldPanic should_panic{};
template <class E>
inline constexpr ShouldThrow<E> should_throw{};
inline constexpr Ignore ignore{};
inline constexpr Kind unit_test{TestKind::Unit};
inline constexpr Kind integration_test{TestKind::Integration};
inline constexpr Kind doc_test{TestKind::Doc};
inline constexpr Kind unclassified{TestKind::Unclassified};

}  // namespace attributes

namespace detail {

enum class PanicExpected { No, Yes, WithText, Exception };

// The attributes of one declaration, its texts borrowed until it is registered.
struct DeclaredAttributes {
    PanicExpected panic = PanicExpected::No;
    TextRef expected_text;                      // WithText, or Exception with a text
    const std::type_info* exception = nullptr;  // Exception
    bool (*is_expected_exception)() = nullptr;  // Exception: called in a handler of what the body threw
    bool ignore = false;
    TextRef ignore_reason;
    TestKind kind = TestKind::Unit;
};

template <class A>
inline constexpr bool is_should_throw = false;
template <class E>
inline constexpr bool is_should_throw<attributes::ShouldThrow<E>> = true;
template <class E>
inline constexpr bool is_should_throw<attributes::ShouldThrowWith<E>> = true;
template <class A>
inline constexpr bool is_panic_attribute =
    std::is_same_v<A, attributes::ShouldPanic> || std::is_same_v<A, attributes::ShouldPanicWith> || is_should_throw<A>;
template <class A>
inline constexpr bool is_ignore_attribute =
    std::is_same_v<A, attributes::Ignore> || std::is_same_v<A, attributes::IgnoreBecause>;
template <class A>
inline constexpr bool is_kind_attribute = std::is_same_v<A, attributes::Kind>;

inline void apply(DeclaredAttributes& out, attributes::ShouldPanic) { out.panic = PanicExpected::Yes; }
inline void apply(DeclaredAttributes& out, attributes::ShouldPanicWith a) {
    out.panic = PanicExpected::WithText;
    out.expected_text = a.expected;
}
// Inside a handler: whether the exception in flight is an E (or of a type derived from it), as a
// handler for E would say.
template <class E>
bool is_exception_of() {
    try {
        throw;
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}
template <class E>
void apply(DeclaredAttributes& out, attributes::ShouldThrow<E>) {
    out.panic = PanicExpected::Exception;
    out.exception = &typeid(E);
    out.is_expected_exception = &is_exception_of<E>;
}
template <class E>
void apply(DeclaredAttributes& out, attributes::ShouldThrowWith<E> a) {
    apply(out, attributes::ShouldThrow<E>{});
    out.expected_text = a.expected;
}
inline void apply(DeclaredAttributes& out, attributes::Ignore) { out.ignore = true; }
inline void apply(DeclaredAttributes& out, attributes::IgnoreBecause a) {
    out.ignore = true;
    out.ignore_reason = a.reason;
}
inline void apply(DeclaredAttributes& out, attributes::Kind a) { out.kind = a.kind; }

template <class... A>
inline constexpr bool only_attributes = ((is_panic_attribute<A> || is_ignore_attribute<A> ||
                                          is_kind_attribute<A>)&&...);
template <class... A>
inline constexpr bool no_conflicting_attributes = (0 + ... + int{is_panic_attribute<A>}) <= 1 &&
                                                  (0 + ... + int{is_ignore_attribute<A>}) <= 1 &&
                                                  (0 + ... + int{is_kind_attribute<A>}) <= 1;

template <class... A>
DeclaredAttributes collect_attributes(const A&... attrs) {
    static_assert(only_attributes<A...>,
                  "test attributes are should_panic, should_panic(\"text\"), should_throw<E>, "
                  "should_throw<E>(\"text\"), ignore, ignore(\"reason\"), unit_test, integration_test, doc_test "
                  "and unclassified");
    static_assert(no_conflicting_attributes<A...>,
                  "at most one should_panic or should_throw, one ignore and one test kind attribute per test");
    DeclaredAttributes result;
    (apply(result, attrs), ...);
    return result;
}

// One declaration as the registry is given it: where it stands, what it is called, its attributes.
struct Declaration {
    const char* scope_probe;  // pretty signature of a function declared beside the test
    const char* identifier;
    const char* file;
    unsigned line;           // of the macro's name
    unsigned column;         // of the macro's name
    unsigned marker_length;  // bytes from the macro's start up to the identifier
    DeclaredAttributes attributes;
};

// The line and column of a declaring macro's name. The macros are object-like and take the
// position before their arguments are read, as the panic macros do (MacroSite, panic.hpp).
template <unsigned Line, unsigned Column>
struct DeclaredAt {
    static constexpr unsigned line = Line;
    static constexpr unsigned column = Column;
};

// "const char* a::{anonymous}::b::probe()" with identifier "x" gives "a::b::x".
std::string qualified_test_name(TextRef scope_probe, TextRef identifier);

// The descriptor of a declared test: its qualified name, its identifier's span, its attributes.
TestDescriptor declared_descriptor(const Declaration& declaration);

// Add one declaration to the registry, during static initialisation; each returns true.
bool register_test_function(const Declaration& declaration, void (*body)());
bool register_bench_function(const Declaration& declaration, void (*body)(BenchContext& context));

}  // namespace detail
}  // namespace tavu::test

// The attribute names in scope (block-scope names hide anything the user's scope might call
// `ignore`), for a registration that follows in the same block.
#define TAVU_DETAIL_ATTRIBUTE_NAMES                                                                \
    [[maybe_unused]] constexpr auto should_panic = ::tavu::test::attributes::should_panic;         \
    using ::tavu::test::attributes::should_throw;                                                  \
    [[maybe_unused]] constexpr auto ignore = ::tavu::test::attributes::ignore;                     \
    [[maybe_unused]] constexpr auto unit_test = ::tavu::test::attributes::unit_test;               \
    [[maybe_unused]] constexpr auto integration_test = ::tavu::test::attributes::integration_test; \
    [[maybe_unused]] constexpr auto doc_test = ::tavu::test::attributes::doc_test;                 \
    [[maybe_unused]] constexpr auto unclassified = ::tavu::test::attributes::unclassified

#define TAVU_DETAIL_DECLARED_AT                                                                                  \
    [[maybe_unused]] static constexpr ::tavu::test::detail::DeclaredAt<::std::source_location::current().line(), \
                                                                       ::std::source_location::current().column()>

// The declaration's record, inside the block that registers it: the attributes' texts live as long.
#define TAVU_DETAIL_DECLARATION(name, marker, ...)                                                                \
    ::tavu::test::detail::Declaration {                                                                           \
        tavu_decl_scope_##name(), #name, ::std::source_location::current().file_name(), tavu_decl_at_##name.line, \
            tavu_decl_at_##name.column, sizeof(marker) - 1, ::tavu::test::detail::collect_attributes(__VA_ARGS__) \
    }

// Registers `body` (declared here, defined by the caller) with `registration`, once, before main().
// Each declaring macro is object-like: TAVU_DETAIL_DECLARED_AT takes the position of its name, and its
// function-like rest opens by naming that position `tavu_decl_at_<name>`.
#define TAVU_DETAIL_REGISTER(name, marker, registration, ...)                                         \
    static const char* tavu_decl_scope_##name() { return __PRETTY_FUNCTION__; }                       \
    [[maybe_unused]] static const bool tavu_decl_registered_##name = [] {                             \
        TAVU_DETAIL_ATTRIBUTE_NAMES;                                                                  \
        return ::tavu::test::detail::registration(TAVU_DETAIL_DECLARATION(name, marker, __VA_ARGS__), \
                                                  &tavu_decl_body_##name);                            \
    }();

// A test function taking no arguments; the braces that follow are its body.
#define TAVU_TEST TAVU_DETAIL_DECLARED_AT TAVU_DETAIL_TEST
#define TAVU_DETAIL_TEST(name, ...)                                               \
    tavu_decl_at_##name{};                                                        \
    static void tavu_decl_body_##name();                                          \
    TAVU_DETAIL_REGISTER(name, "TAVU_TEST(", register_test_function, __VA_ARGS__) \
    static void tavu_decl_body_##name()

// A benchmark function taking the benchmark context under the name `context`; the braces that
// follow are its body.
#define TAVU_BENCH TAVU_DETAIL_DECLARED_AT TAVU_DETAIL_BENCH
#define TAVU_DETAIL_BENCH(name, context, ...)                                       \
    tavu_decl_at_##name{};                                                          \
    static void tavu_decl_body_##name(::tavu::test::BenchContext& context);         \
    TAVU_DETAIL_REGISTER(name, "TAVU_BENCH(", register_bench_function, __VA_ARGS__) \
    static void tavu_decl_body_##name(::tavu::test::BenchContext& context)
