/*
 * Checks how a SYSTEMTIME becomes a time stamp, first against exact text in two fixed locales,
 * then in the user's own locale, where only the shape of the text can be foretold, and last
 * through Win32System, which reads the clock itself. At builds the times for the first two tests.
 */
#include "win32_system.h"

#include <gtest/gtest.h>

namespace pelimar {
namespace {

// wDayOfWeek stays 0 whatever the date, so no expected text may depend on the weekday.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD millis = 0) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = millis;
    return time;
}

// With the locale named, the table can spell out the exact text; under the user's locale it would
// differ between machines.
constexpr LCID kEnglishUs = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
constexpr LCID kGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);

TEST(TimeStamp, ShortDateThenTimeUnlessMidnightInFixedLocales) {
    const struct {
        const char* name;
        SYSTEMTIME time;
        LCID locale;
        const char* stamp;
    } cases[] = {
        {"morning", At(2026, 12, 15, 10, 30, 0), kEnglishUs, "12/15/2026 10:30:00 AM"},
        {"midnight", At(2026, 12, 15, 0, 0, 0), kEnglishUs, "12/15/2026"},
        {"milliseconds past midnight do not count", At(2026, 12, 15, 0, 0, 0, 999), kEnglishUs, "12/15/2026"},
        {"seven seconds past midnight", At(2026, 12, 15, 0, 0, 7), kEnglishUs, "12/15/2026 12:00:07 AM"},
        {"five minutes past midnight", At(2026, 12, 15, 0, 5, 0), kEnglishUs, "12/15/2026 12:05:00 AM"},
        {"an hour past midnight", At(2026, 1, 5, 1, 0, 0), kEnglishUs, "1/5/2026 1:00:00 AM"},
        {"German", At(1999, 12, 31, 23, 59, 59), kGerman, "31.12.1999 23:59:59"},
        {"German midnight", At(1999, 12, 31, 0, 0, 0), kGerman, "31.12.1999"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTimeStamp(c.time, c.locale), c.stamp) << c.name;
}

// In the user's own locale: at midnight the date alone, else the same date, a blank and more.
TEST(TimeStamp, UsersLocaleLeavesTheTimeOutAtMidnightOnly) {
    const std::string date = FormatTimeStamp(At(2026, 12, 15, 0, 0, 0));
    ASSERT_FALSE(date.empty());
    EXPECT_EQ(FormatTimeStamp(At(2026, 12, 15, 0, 0, 0, 999)), date);
    for (const SYSTEMTIME& time : {At(2026, 12, 15, 0, 0, 7), At(2026, 12, 15, 0, 5, 0), At(2026, 12, 15, 9, 0, 0)}) {
        const std::string stamp = FormatTimeStamp(time);
        // The + 1 stands for the blank, so a stamp that ends right after it fails too.
        EXPECT_TRUE(stamp.starts_with(date + ' ') && stamp.size() > date.size() + 1) << stamp;
    }
}

TEST(TimeStamp, NowIsTheLocalTimeFormatted) {
    // The clock is read on both sides of the call: if it goes from 10:30:00 to 10:30:01 meanwhile,
    // either text is accepted.
    SYSTEMTIME before{};
    GetLocalTime(&before);
    const std::string stamp = Win32System().TimeStamp();
    SYSTEMTIME after{};
    GetLocalTime(&after);
    // A second may tick over in between.
    EXPECT_TRUE(stamp == FormatTimeStamp(before) || stamp == FormatTimeStamp(after)) << stamp;
}

}  // namespace
}  // namespace pelimar
