/*
 * Derives an XML test case's class name and test name from a descriptor, picking the split by test
 * kind. The results are cut as views from the name, so nothing is copied.
 */
#include "report/junit_case_names.hpp"

#include <string_view>

namespace tavu::test {
namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";
constexpr std::string_view MODULE_SEPARATOR = "::";
constexpr std::string_view DOC_SEPARATOR = " - ";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(WHITE_SPACE);
    // Empty or all-blank text ends here, since substr with npos as its start would throw.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(WHITE_SPACE);
    return text.substr(first, last - first + 1);
}

// Start of the last separator found by a left-to-right split ("a:::b" splits into "a" and ":b").
std::size_t last_separator(std::string_view name, std::string_view separator) {
    std::size_t last = std::string_view::npos;
    // Resuming after the whole separator keeps matches from overlapping: "a:::b" matches at 1
    // only, where rfind would answer 2.
    for (std::size_t at = name.find(separator); at != std::string_view::npos;
         at = name.find(separator, at + separator.size())) {
        last = at;
    }
    return last;
}

JunitCaseNames unit_names(std::string_view name) {
    const std::size_t last = last_separator(name, MODULE_SEPARATOR);
    if (last == std::string_view::npos) return {TOP_LEVEL_CLASS_NAME, name};
    // "a::b::c" has its last separator at 4, giving "a::b" and "c".
    return {name.substr(0, last), name.substr(last + MODULE_SEPARATOR.size())};
}

JunitCaseNames doc_names(std::string_view name) {
    const std::size_t first = name.find(DOC_SEPARATOR);
    // The second search starts past the first match, so "a - - b" still counts as two parts, "a"
    // and "- b".
    const bool two_parts = first != std::string_view::npos &&
                           name.find(DOC_SEPARATOR, first + DOC_SEPARATOR.size()) == std::string_view::npos;
    if (!two_parts) return {UNSPLIT_DOC_CLASS_NAME, trimmed(name)};
    return {trimmed(name.substr(0, first)), trimmed(name.substr(first + DOC_SEPARATOR.size()))};
}

}  // namespace

JunitCaseNames junit_case_names(const TestDescriptor& descriptor) {
    const std::string_view name = descriptor.name;
    switch (descriptor.kind) {
        case TestKind::Integration: return {"integration", name};
        case TestKind::Unit: return unit_names(name);
        case TestKind::Doc: return doc_names(name);
        case TestKind::Unclassified: return {"unknown", name};
    }
    // Reached only by a value outside the listed kinds.
    return {"unknown", name};
}

}  // namespace tavu::test
