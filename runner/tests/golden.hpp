// Golden texts: expected outputs kept under runner/tests/golden/. Setting TAVU_UPDATE_GOLDEN=1
// rewrites them from the current output instead of comparing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace tavu::test::golden {

inline std::string golden_path(std::string_view name) {
    return std::string(TAVU_SOURCE_DIR) + "/runner/tests/golden/" + std::string(name);
}

// Compares `actual` byte for byte with the golden file `name`; on a mismatch, says where it starts.
inline ::testing::AssertionResult matches_golden(std::string_view name, const std::string& actual) {
    const std::string path = golden_path(name);
    const char* update = std::getenv("TAVU_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        if (!out.flush()) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "missing " << path << " (TAVU_UPDATE_GOLDEN=1 creates it)";
    std::ostringstream contents;
    contents << in.rdbuf();
    const std::string expected = contents.str();
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    return ::testing::AssertionFailure() << path << " differs from byte " << at << " (line " << line << ")\n"
                                         << "--- expected ---\n" << expected << "\n--- actual ---\n" << actual;
}

}  // namespace tavu::test::golden
