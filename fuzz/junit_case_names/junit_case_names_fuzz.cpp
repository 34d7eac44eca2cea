// Fuzz target (main-like: libFuzzer calls it for each input): the class and test names of the XML
// report. The first byte picks the test kind, the rest is the test name; the two names must be the
// parts of the test name that the kind's rule gives, read by code of the target's own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/support/property.hpp"
#include "report/junit_case_names.hpp"

namespace {

using tavu::fuzz::expect;
using tavu::test::TestKind;

constexpr TestKind KINDS[] = {TestKind::Unit, TestKind::Integration, TestKind::Doc, TestKind::Unclassified};
constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";

tavu::test::TestDescriptor descriptor(std::string name, TestKind kind) {
    tavu::test::TestDescriptor d;
    d.name = std::move(name);
    d.kind = kind;
    return d;
}

std::string without_white_space(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (WHITE_SPACE.find(c) == std::string_view::npos) out += c;
    }
    return out;
}

bool trimmed(std::string_view text) {
    return text.empty() || (WHITE_SPACE.find(text.front()) == std::string_view::npos &&
                            WHITE_SPACE.find(text.back()) == std::string_view::npos);
}

// Non-overlapping occurrences, left to right.
std::size_t occurrences(std::string_view text, std::string_view separator) {
    std::size_t count = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + separator.size())) {
        ++count;
    }
    return count;
}

// The parts of a module path, read one character at a time: "::" ends a part ("a:::b" is "a", ":b").
std::vector<std::string> module_parts(std::string_view name) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            parts.emplace_back();
            ++i;
        } else {
            parts.back() += name[i];
        }
    }
    return parts;
}

void check_unit(const std::string& name, const std::string& class_name, const std::string& test_name) {
    std::vector<std::string> parts = module_parts(name);
    if (parts.size() == 1) {
        expect(class_name == tavu::test::TOP_LEVEL_CLASS_NAME && test_name == name,
               "a unit name without a module path is filed at the top level", {{"name", name}, {"class", class_name}});
        return;
    }
    std::string module_path = parts.front();
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) module_path += "::" + parts[i];
    expect(class_name == module_path && test_name == parts.back(), "the names are the module path and the last part",
           {{"name", name}, {"class", class_name}, {"test", test_name}});
}

void check_doc(const std::string& name, const std::string& class_name, const std::string& test_name) {
    expect(trimmed(class_name) && trimmed(test_name), "doc names carry no surrounding white space",
           {{"class", class_name}, {"test", test_name}});
    if (occurrences(name, " - ") != 1) {
        expect(class_name == tavu::test::UNSPLIT_DOC_CLASS_NAME &&
                   without_white_space(test_name) == without_white_space(name),
               "a doc name that does not split in two is filed whole", {{"name", name}, {"test", test_name}});
        return;
    }
    expect(without_white_space(class_name + " - " + test_name) == without_white_space(name),
           "the two parts join back into the name", {{"name", name}, {"class", class_name}, {"test", test_name}});
    // The only separator is the one split at: trimming cannot make another.
    expect(class_name.find(" - ") == std::string::npos && test_name.find(" - ") == std::string::npos,
           "neither part holds the separator", {{"name", name}, {"class", class_name}, {"test", test_name}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const TestKind kind = KINDS[data[0] % std::size(KINDS)];
    const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
    const tavu::test::TestDescriptor named = descriptor(name, kind);
    const auto [class_part, test_part] = tavu::test::junit_case_names(named);
    const std::string class_name(class_part);
    const std::string test_name(test_part);
    switch (kind) {
        case TestKind::Unit: check_unit(name, class_name, test_name); break;
        case TestKind::Integration:
            expect(class_name == "integration" && test_name == name, "integration tests keep their name",
                   {{"name", name}});
            break;
        case TestKind::Doc: check_doc(name, class_name, test_name); break;
        case TestKind::Unclassified:
            expect(class_name == "unknown" && test_name == name, "unclassified tests keep their name",
                   {{"name", name}});
            break;
    }
    return 0;
}
