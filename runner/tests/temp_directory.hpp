// A fresh directory for one test's files, removed with everything in it when the test ends.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tavu::test {

// Makes a uniquely named directory under GoogleTest's temporary directory on construction and
// deletes it recursively on destruction. Copying is deleted, so two objects cannot both remove the
// same tree.
class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = ::testing::TempDir() + "tavu_test.XXXXXX";
        // mkdtemp replaces the six X's in place, so on success pattern holds the real path.
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a directory from " << pattern;
            // directory_ stays empty here, which tells the destructor to remove nothing.
            return;
        }
        directory_ = pattern;
    }
    ~TempDirectory() {
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    std::string path(const std::string& name) const { return (directory_ / name).string(); }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path directory_;
};

}  // namespace tavu::test
