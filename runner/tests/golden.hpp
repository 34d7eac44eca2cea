// Whole-output comparison with a file under runner/tests/golden/; TAVU_UPDATE_GOLDEN=1 rewrites the file.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tavu::test::testing_support {

// Built from TAVU_SOURCE_DIR, which must be defined as a string when this header is compiled.
inline std::string golden_path(std::string_view name) {
    return std::string(TAVU_SOURCE_DIR) + "/runner/tests/golden/" + std::string(name);
}

inline void expect_golden(std::string_view name, const std::string& actual) {
    const std::string path = golden_path(name);
    const char* update = std::getenv("TAVU_UPDATE_GOLDEN");
    // Just the exact value `1` rewrites; an empty value or `true` still compares. The rewriting
    // branch returns before any comparison, so it cannot tell whether the output was right.
    if (update != nullptr && std::string_view(update) == "1") {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A fatal assertion leaves this function alone: the calling test carries on after it.
    ASSERT_TRUE(in.good()) << "missing golden file " << path << " (run with TAVU_UPDATE_GOLDEN=1 to create it)";
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "output differs from " << path;
}

}  // namespace tavu::test::testing_support
