// The class name and test name under which the XML report files a test.
#pragma once

#include <string_view>
#include <utility>

#include "records/test_descriptor.hpp"

namespace tavu::test {

// Class name for a unit test whose name has no module path.
inline constexpr std::string_view TOP_LEVEL_CLASS_NAME = "root";
// Class name for a doc test whose name is not "{location} - {item}".
inline constexpr std::string_view UNSPLIT_DOC_CLASS_NAME = "doc";

// (class name, test name): parts of the descriptor's name or constant words, valid while the
// descriptor is.
using JunitCaseNames = std::pair<std::string_view, std::string_view>;

// The names by kind:
//   Integration   "integration", the full name
//   Unit          the module path before the last "::", the last part ("root" and the name when there is no "::")
//   Doc           the trimmed parts of "{location} - {item}"; when the name does not split at " - " into
//                 exactly two parts: "doc" and the whole name trimmed
//   Unclassified  "unknown", the full name
JunitCaseNames junit_case_names(const TestDescriptor& descriptor);
JunitCaseNames junit_case_names(TestDescriptor&&) = delete;  // the names would outlive it

}  // namespace tavu::test
