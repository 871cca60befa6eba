// A fresh scratch folder per test under QV_TEST_TMP.
//
// ctest runs every test in its own process, several at a time, so a folder
// shared by two tests is raced over: the folder is named after the test
// program, the suite and the test, and emptied when the test asks for it.
#pragma once

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The current test's folder: emptied and created at the test's first call,
// the same folder at later calls. Without a running test the folder is named
// "no-test".
inline std::string ScratchDir()
{
    static std::string emptied;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("no-test");
    std::replace(name.begin(), name.end(), '/', '_');
    std::string dir = std::string(QV_TEST_TMP) + "/" + QV_TEST_PROGRAM + "/" + name;
    if (dir != emptied) {
        DeleteDir(dir, true);
        EXPECT_TRUE(CreateDir(dir, true)) << dir;
        emptied = dir;
    }
    return dir;
}

// A file name in the current test's folder.
inline std::string ScratchFile(const std::string& name) { return ScratchDir() + "/" + name; }

inline std::string FileText(const std::string& path)
{
    TBank b;
    if (!LoadBank(path, b)) return "<unreadable>";
    return std::string(b.begin(), b.end());
}

inline TBank BankOf(const std::string& bytes) { return TBank(bytes.begin(), bytes.end()); }
