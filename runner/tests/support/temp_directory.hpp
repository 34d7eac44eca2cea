// A fresh directory for one test's files, removed with everything in it when the test ends; and the
// small file operations tests do in it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tavu::test {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `bytes` to `path` (replacing it) with the permissions `mode`.
inline void write_file(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (::chmod(path.c_str(), mode) != 0) ADD_FAILURE() << "cannot chmod " << path;
}

class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = ::testing::TempDir() + "tavu_test.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a directory from " << pattern;
            return;
        }
        // Canonical: tests compare paths that programs print after resolving them.
        directory_ = std::filesystem::canonical(pattern);
    }
    ~TempDirectory() {
        std::error_code ignored;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return directory_; }
    std::string path(const std::string& name) const { return (directory_ / name).string(); }

    // An sh script named `name` running `body`, with the given permissions; gives its path.
    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) const {
        const std::string file = path(name);
        write_file(file, "#!/bin/sh\n" + body + "\n", mode);
        return file;
    }

    static std::string contents(const std::string& file) { return read_file(file); }

private:
    std::filesystem::path directory_;
};

}  // namespace tavu::test
