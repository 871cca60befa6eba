/*
 * Tests of the clock functions: the replaceable millisecond source, the input clock that maps
 * event stamps to clock time, and the date and time texts. The texts must keep English month names
 * under a German locale.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include "tests/support/Scratch.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

namespace {

TEST(Clock, MilliSecsSourceCanBeReplacedAndRestored)
{
    // The value needs more than 32 bits, so the test shows MilliSecs carries the full 64-bit
    // value.
    int64_t fake = 5'000'000'000'000; // beyond 32 bits
    SetMilliSecsSource([&] { return fake; });
    EXPECT_EQ(MilliSecs(), fake);
    fake += 17;
    EXPECT_EQ(MilliSecs(), 5'000'000'000'017);
    // An empty source brings back the real clock, whose values are far below the fake one.
    SetMilliSecsSource({});
    int64_t a = MilliSecs();
    int64_t b = MilliSecs();
    EXPECT_LE(a, b);
    EXPECT_LT(b, 5'000'000'000'000);
    EXPECT_GT(EpochMilliSecs(), int64_t(1'600'000'000'000)); // after 2020
}

std::string expectedDate()
{
    // Builds "DD Mon YYYY" from the local time with fixed English month names, whatever the
    // locale. Day 5 of the third month starts "05 Mar ".
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t t = time(nullptr);
    struct tm lt {};
    localtime_r(&t, &lt);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %d", lt.tm_mday, months[lt.tm_mon], lt.tm_year + 1900);
    return buf;
}

void expectDateAndTime()
{
    std::string date = CurrentDate();
    EXPECT_TRUE(std::regex_match(date, std::regex("[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[0-9]{4}")))
        << date;
    std::string expected = expectedDate();
    if (date != expected) date = CurrentDate(); // midnight passed in between
    EXPECT_EQ(date, expected);
    std::string time = CurrentTime();
    EXPECT_TRUE(std::regex_match(time, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"))) << time;
}

TEST(Clock, InputStampsKeepTheTimeTheirEventsHappened)
{
    TInputClock clock;
    const struct {
        uint32_t stamp;
        int64_t now, expected;
        const char* what;
    } events[] = {
        {1000, 5000, 5000, "the first event sets the offset"},
        {1100, 5600, 5100, "handed over late: the time it happened"},
        {1700, 5600, 5600, "handed over at once: the offset shrinks"},
        {1800, 5800, 5700, "the smaller offset holds"},
        {0, 5900, 0, "not stamped"},
        {90000, 6000, 6000, "a stamp ahead of the clock: now"},
        {91000, 7000, 7000, "which moves the offset"},
        {20, 9000, 9000, "the stamp clock wrapped: anew"},
        {520, 9600, 9500, "and on from there"},
    };
    // timeOf adds the smallest offset now - stamp seen so far. The first row gives offset 4000;
    // 1100 + 4000 = 5100. 1700 + 4000 = 5700 exceeds now, so the offset becomes 3900 and the
    // result is 5600. Stamp 0 gives 0. A stamp ahead of now gives now. A stamp below the previous
    // one gives now and restarts the offset at 8980, so 520 + 8980 = 9500.
    for (const auto& e : events) EXPECT_EQ(clock.timeOf(e.stamp, e.now), e.expected) << e.what;
}

TEST(Clock, DateAndTimeTexts)
{
    expectDateAndTime();
    EXPECT_STREQ(MonthAbbreviation(1), "Jan");
    EXPECT_STREQ(MonthAbbreviation(12), "Dec");
    EXPECT_STREQ(MonthAbbreviation(0), "");
    EXPECT_STREQ(MonthAbbreviation(13), "");
}

// Makes a German locale current: an installed one, or one built with
// localedef into the test's scratch folder. False when neither works.
bool useGermanLocale()
{
    // Installed locales are tried first. Otherwise localedef builds one in the scratch folder and
    // LOCPATH points there. A failed build is caught when setlocale returns null.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name)) return true;
    std::string dir = ScratchDir();
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == -1) return false;
    ::setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(Clock, MonthNamesStayEnglishUnderAGermanLocale)
{
    if (!useGermanLocale()) {
        expectDateAndTime(); // no German locale here: the format at least
        GTEST_SKIP() << "no German locale available";
    }
    struct tm dec {};
    dec.tm_mon = 11;
    dec.tm_mday = 1;
    char buf[16];
    std::strftime(buf, sizeof buf, "%b", &dec);
    // "%b" giving "Dez" shows the German locale is really in use.
    EXPECT_STREQ(buf, "Dez"); // the locale is really active
    expectDateAndTime();
    // Later tests run in the C locale again.
    std::setlocale(LC_ALL, "C");
}

} // namespace
