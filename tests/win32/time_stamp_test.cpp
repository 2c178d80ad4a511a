#include "win32_system.h"

#include <gtest/gtest.h>

namespace pelimar {
namespace {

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

std::string SystemDate(const SYSTEMTIME& time) {
    char text[256];
    EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, sizeof text), 0);
    return text;
}

std::string SystemTime(const SYSTEMTIME& time) {
    char text[256];
    EXPECT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, text, sizeof text), 0);
    return text;
}

struct StampCase {
    const char* name;
    SYSTEMTIME time;
    bool withTime;
};

TEST(TimeStamp, ShortDateThenTimeUnlessMidnight) {
    const StampCase cases[] = {
        {"morning", At(2026, 12, 15, 10, 30, 0), true},
        {"single digits", At(2026, 1, 5, 9, 5, 7), true},
        {"afternoon", At(1999, 12, 31, 23, 59, 59), true},
        {"noon", At(2026, 6, 1, 12, 0, 0), true},
        {"midnight", At(2026, 12, 15, 0, 0, 0), false},
        {"milliseconds past midnight do not count", At(2026, 12, 15, 0, 0, 0, 999), false},
        {"one second past midnight", At(2026, 12, 15, 0, 0, 1), true},
        {"one minute past midnight", At(2026, 12, 15, 0, 1, 0), true},
    };
    for (const StampCase& c : cases) {
        std::string expected = SystemDate(c.time);
        if (c.withTime) expected += ' ' + SystemTime(c.time);
        EXPECT_EQ(FormatTimeStamp(c.time), expected) << c.name;
    }
}

TEST(TimeStamp, NowIsTheLocalTimeFormatted) {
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
