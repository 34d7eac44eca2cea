// Whole-output comparison with files under runner/tests/golden/.
// TAVU_UPDATE_GOLDEN=1 rewrites the files from the actual outputs instead of comparing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tavu::test::golden {

inline std::string golden_path(std::string_view name) {
    return std::string(TAVU_SOURCE_DIR) + "/runner/tests/golden/" + std::string(name);
}

inline std::string project_path(std::string_view path_from_root) {
    return std::string(TAVU_SOURCE_DIR) + "/" + std::string(path_from_root);
}

inline bool updating() {
    const char* value = std::getenv("TAVU_UPDATE_GOLDEN");
    return value != nullptr && std::string_view(value) == "1";
}

// Control bytes made visible so that colour sequences can be read and diffed: ESC as \e, other
// control bytes as \xNN, backslash doubled; line feeds stay.
inline std::string escape_control_bytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (c == '\x1b') {
            text += "\\e";
        } else if ((byte < 0x20 && c != '\n') || byte == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

// Compares `shown` with the golden file at `path` as it is.
inline void expect_golden_file(const std::string& path, const std::string& shown) {
    if (updating()) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << shown;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.is_open()) << "no golden file " << path << " (TAVU_UPDATE_GOLDEN=1 creates it)";
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(expected, shown) << "differs from " << path;
}

// Compares `actual`, control bytes made visible, with the golden file `name`.
inline void expect_golden(std::string_view name, std::string_view actual) {
    expect_golden_file(golden_path(name), escape_control_bytes(actual));
}

// For formats that never carry raw control bytes (JSON lines, XML): compared as they are.
inline void expect_golden_raw(std::string_view name, std::string_view actual) {
    expect_golden_file(golden_path(name), std::string(actual));
}

// Compares `actual`, control bytes made visible, with a golden file named from the project root.
inline void expect_project_golden(std::string_view path_from_root, std::string_view actual) {
    expect_golden_file(project_path(path_from_root), escape_control_bytes(actual));
}

}  // namespace tavu::test::golden
