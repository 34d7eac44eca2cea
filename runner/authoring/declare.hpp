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

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "authoring/registry.hpp"
#include "failure/panic.hpp"
#include "records/source_location.hpp"
#include "records/test_body.hpp"
#include "records/test_descriptor.hpp"

namespace tavu::test {

namespace attributes {

struct ShouldPanicWith {
    std::string_view expected;
};
struct ShouldPanic {
    constexpr ShouldPanicWith operator()(std::string_view expected) const { return {expected}; }
};
struct IgnoreBecause {
    std::string_view reason;
};
struct Ignore {
    constexpr IgnoreBecause operator()(std::string_view reason) const { return {reason}; }
};
template <class E>
struct ShouldThrowWith {
    std::string_view expected;
};
template <class E>
struct ShouldThrow {
    constexpr ShouldThrowWith<E> operator()(std::string_view expected) const { return {expected}; }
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

// The attributes of one declaration, owned.
struct DeclaredAttributes {
    PanicExpectation panic_expectation = NotExpected{};
    bool ignore = false;
    std::optional<std::string> ignore_message;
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
    std::same_as<A, attributes::ShouldPanic> || std::same_as<A, attributes::ShouldPanicWith> || is_should_throw<A>;
template <class A>
inline constexpr bool is_ignore_attribute =
    std::same_as<A, attributes::Ignore> || std::same_as<A, attributes::IgnoreBecause>;
template <class A>
inline constexpr bool is_kind_attribute = std::same_as<A, attributes::Kind>;

inline void apply(DeclaredAttributes& out, attributes::ShouldPanic) { out.panic_expectation = Expected{}; }
inline void apply(DeclaredAttributes& out, attributes::ShouldPanicWith a) {
    out.panic_expectation = ExpectedWithMessage{std::string(a.expected)};
}
// Whether an escaped exception is an E (or of a type derived from it), as a handler for E would say.
template <class E>
bool is_exception_of(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}
template <class E>
void apply(DeclaredAttributes& out, attributes::ShouldThrow<E>) {
    out.panic_expectation = ExpectedException{demangled_type_name(typeid(E)), &is_exception_of<E>, std::nullopt};
}
template <class E>
void apply(DeclaredAttributes& out, attributes::ShouldThrowWith<E> a) {
    out.panic_expectation =
        ExpectedException{demangled_type_name(typeid(E)), &is_exception_of<E>, std::string(a.expected)};
}
inline void apply(DeclaredAttributes& out, attributes::Ignore) { out.ignore = true; }
inline void apply(DeclaredAttributes& out, attributes::IgnoreBecause a) {
    out.ignore = true;
    out.ignore_message = std::string(a.reason);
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

// Where a declaration stands in the source.
struct DeclarationSite {
    std::string_view scope_probe;  // pretty signature of a function declared beside the test
    std::string_view identifier;
    SourceLocation location;    // of the macro's name
    std::size_t marker_length;  // bytes from the macro's start up to the identifier
};

// The line and column of a declaring macro's name. The macros are object-like and take the
// position before their arguments are read, as the panic macros do (MacroSite, panic.hpp).
template <std::uint_least32_t Line, std::uint_least32_t Column>
struct DeclaredAt {
    static constexpr std::uint_least32_t line = Line;
    static constexpr std::uint_least32_t column = Column;
};

// "const char* a::{anonymous}::b::probe()" with identifier "x" gives "a::b::x".
std::string qualified_test_name(std::string_view scope_probe, std::string_view identifier);

TestDescriptor declared_descriptor(const DeclarationSite& site, DeclaredAttributes attributes);

// Constructed during static initialisation; adds one declaration to the registry.
struct Registration {
    Registration(const DeclarationSite& site, DeclaredAttributes attributes, TestFn function);
    Registration(const DeclarationSite& site, DeclaredAttributes attributes, BenchFn function);
};

}  // namespace detail
}  // namespace tavu::test

// The attribute list, evaluated where the bare attribute names are in scope (block-scope names hide
// anything the user's scope might call `ignore`).
#define TAVU_DETAIL_ATTRIBUTES(...)                                                                    \
    ([] {                                                                                              \
        [[maybe_unused]] constexpr auto should_panic = ::tavu::test::attributes::should_panic;         \
        using ::tavu::test::attributes::should_throw;                                                  \
        [[maybe_unused]] constexpr auto ignore = ::tavu::test::attributes::ignore;                     \
        [[maybe_unused]] constexpr auto unit_test = ::tavu::test::attributes::unit_test;               \
        [[maybe_unused]] constexpr auto integration_test = ::tavu::test::attributes::integration_test; \
        [[maybe_unused]] constexpr auto doc_test = ::tavu::test::attributes::doc_test;                 \
        [[maybe_unused]] constexpr auto unclassified = ::tavu::test::attributes::unclassified;         \
        return ::tavu::test::detail::collect_attributes(__VA_ARGS__);                                  \
    }())

#define TAVU_DETAIL_DECLARED_AT                                                                                \
    [[maybe_unused]] static constexpr ::tavu::test::detail::DeclaredAt<std::source_location::current().line(), \
                                                                       std::source_location::current().column()>

#define TAVU_DETAIL_SITE(name, marker)                                                                           \
    ::tavu::test::detail::DeclarationSite {                                                                      \
        tavu_decl_scope_##name(), #name,                                                                         \
            {std::source_location::current().file_name(), tavu_decl_at_##name.line, tavu_decl_at_##name.column}, \
            sizeof(marker) - 1                                                                                   \
    }

// Registers a test whose body is `static void tavu_decl_body_<name>()`, declared here and defined
// by the caller. Each declaring macro is object-like: TAVU_DETAIL_DECLARED_AT takes the position of
// its name, and its function-like rest opens by naming that position `tavu_decl_at_<name>`.
#define TAVU_DETAIL_DECLARE_TEST(name, marker, ...)                                                 \
    static void tavu_decl_body_##name();                                                            \
    static const char* tavu_decl_scope_##name() { return __PRETTY_FUNCTION__; }                     \
    static ::tavu::test::BodyResult tavu_decl_entry_##name() {                                      \
        tavu_decl_body_##name();                                                                    \
        return ::tavu::test::termination_result(0);                                                 \
    }                                                                                               \
    [[maybe_unused]] static const ::tavu::test::detail::Registration tavu_decl_registration_##name{ \
        TAVU_DETAIL_SITE(name, marker), TAVU_DETAIL_ATTRIBUTES(__VA_ARGS__), &tavu_decl_entry_##name};

// A test function taking no arguments; the braces that follow are its body.
#define TAVU_TEST TAVU_DETAIL_DECLARED_AT TAVU_DETAIL_TEST
#define TAVU_DETAIL_TEST(name, ...)                           \
    tavu_decl_at_##name{};                                    \
    TAVU_DETAIL_DECLARE_TEST(name, "TAVU_TEST(", __VA_ARGS__) \
    static void tavu_decl_body_##name()

// A benchmark function taking the benchmark context under the name `context`; the braces that
// follow are its body.
#define TAVU_BENCH TAVU_DETAIL_DECLARED_AT TAVU_DETAIL_BENCH
#define TAVU_DETAIL_BENCH(name, context, ...)                                                                 \
    tavu_decl_at_##name{};                                                                                    \
    static void tavu_decl_body_##name(::tavu::test::BenchContext& context);                                   \
    static const char* tavu_decl_scope_##name() { return __PRETTY_FUNCTION__; }                               \
    static ::tavu::test::BodyResult tavu_decl_entry_##name(::tavu::test::BenchContext& context) {             \
        tavu_decl_body_##name(context);                                                                       \
        return ::tavu::test::termination_result(0);                                                           \
    }                                                                                                         \
    [[maybe_unused]] static const ::tavu::test::detail::Registration tavu_decl_registration_##name{           \
        TAVU_DETAIL_SITE(name, "TAVU_BENCH("), TAVU_DETAIL_ATTRIBUTES(__VA_ARGS__), &tavu_decl_entry_##name}; \
    static void tavu_decl_body_##name(::tavu::test::BenchContext& context)
