// scratch_root.cpp -- one scratch folder per test process.
#include "support/scratch_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

const char* test_scratch_root() {
    static const std::string root = [] {
        // The filter ctest passes names the one test this process runs.
        std::string name = ::testing::GTEST_FLAG(filter);
        for (char& c : name) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '.' || c == '-' || c == '_';
            if (!plain) c = '_';
        }
        if (name.empty() || name.size() > 120) name = "all";
        const std::string path = std::string(TEST_SCRATCH_BASE) + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }();
    return root.c_str();
}
