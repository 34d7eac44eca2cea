#include "authoring/declare.hpp"

#include <algorithm>

namespace tavu::test {
namespace {

constexpr std::string_view ANONYMOUS_SCOPES[] = {"{anonymous}", "(anonymous namespace)"};

bool is_anonymous(std::string_view segment) {
    return std::find(std::begin(ANONYMOUS_SCOPES), std::end(ANONYMOUS_SCOPES), segment) != std::end(ANONYMOUS_SCOPES);
}

}  // namespace

namespace detail {

std::string qualified_test_name(std::string_view scope_probe, std::string_view identifier) {
    // Some compilers spell anonymous namespaces with a space and parentheses; take them out of the
    // way before looking for the parameter list and the return type.
    std::string signature(scope_probe);
    for (const std::string_view anonymous : ANONYMOUS_SCOPES) {
        for (auto at = signature.find(anonymous); at != std::string::npos; at = signature.find(anonymous, at + 1)) {
            signature.replace(at, anonymous.size(), ANONYMOUS_SCOPES[0]);
        }
    }
    std::string_view qualified(signature);
    qualified = qualified.substr(0, qualified.find('('));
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
        qualified.remove_prefix(separator + 2);
    }
    name.append(identifier);
    return name;
}

TestDescriptor declared_descriptor(const DeclarationSite& site, DeclaredAttributes attributes) {
    TestDescriptor d;
    d.name = qualified_test_name(site.scope_probe, site.identifier);
    d.ignore = attributes.ignore;
    d.ignore_message = std::move(attributes.ignore_message);
    d.source_file = site.location.file;
    d.start_line = site.location.line;
    d.start_col = site.location.column + site.marker_length;
    d.end_line = d.start_line;
    d.end_col = d.start_col + site.identifier.size();
    d.panic_expectation = std::move(attributes.panic_expectation);
    d.kind = attributes.kind;
    return d;
}

Registration::Registration(const DeclarationSite& site, DeclaredAttributes attributes, TestFn function) {
    register_test(TestCase{declared_descriptor(site, std::move(attributes)), TestFunction{function}});
}

Registration::Registration(const DeclarationSite& site, DeclaredAttributes attributes, BenchFn function) {
    register_test(TestCase{declared_descriptor(site, std::move(attributes)), BenchFunction{function}});
}

}  // namespace detail

}  // namespace tavu::test
