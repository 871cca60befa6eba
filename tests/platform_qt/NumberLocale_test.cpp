// Under a German locale the toolkit would make the C library write and read
// numbers with a decimal comma, which scripts and our own texts never expect.
#include <gtest/gtest.h>

#include "tests/support/ScratchLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs in a fresh copy of the test program, started with a German
// environment: the toolkit was set up by the test environment before this.
[[noreturn]] void checkNumbersUnderTheUsersLocale()
{
    const char* time = std::setlocale(LC_TIME, nullptr);
    if (!time || !std::strstr(time, "de_DE")) std::_Exit(2); // the toolkit did not take the user's locale
    char text[32];
    std::snprintf(text, sizeof text, "%g", 1.5);
    const double read = std::strtod("2.5", nullptr);
    std::_Exit(std::strcmp(text, "1.5") == 0 && read == 2.5 ? 0 : 1);
}

TEST(NumberLocale, NumbersKeepTheirPointUnderAGermanLocale)
{
    if (!MakeScratchLocale("de_DE.UTF-8")) GTEST_SKIP() << "no German locale can be made here";
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkNumbersUnderTheUsersLocale(), ::testing::ExitedWithCode(0), "");
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
}

} // namespace
