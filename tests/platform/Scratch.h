// A fresh scratch folder per test under QV_TEST_TMP.
#pragma once

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

inline std::string ScratchDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    std::string dir = std::string(QV_TEST_TMP) + "/platform/" + name;
    DeleteDir(dir, true);
    EXPECT_TRUE(CreateDir(dir, true)) << dir;
    return dir;
}

inline std::string FileText(const std::string& path)
{
    TBank b;
    if (!LoadBank(path, b)) return "<unreadable>";
    return std::string(b.begin(), b.end());
}

inline TBank BankOf(const std::string& bytes) { return TBank(bytes.begin(), bytes.end()); }
