/*
 * Builds the local time stamp from the locale's short date and time. Each part is formatted in two
 * calls, one for the size and one for the text, and the time is left off at exact midnight.
 */
#include "win32_system.h"

namespace pelimar {

namespace {

// Both formatters answer the needed size, NUL included, when given no buffer.
template <typename Format>
std::string Formatted(Format format) {
    const int size = format(nullptr, 0);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    const int written = format(text.data(), size);
    // Drops the NUL: a written count of 6 leaves the five characters of `12:30`.
    text.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
    return text;
}

}  // namespace

std::string FormatTimeStamp(const SYSTEMTIME& time, LCID locale) {
    std::string stamp = Formatted([&](char* buffer, int size) {
        return GetDateFormatA(locale, DATE_SHORTDATE, &time, nullptr, buffer, size);
    });
    if (time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0) return stamp;
    stamp += ' ';
    stamp += Formatted([&](char* buffer, int size) {
        return GetTimeFormatA(locale, 0, &time, nullptr, buffer, size);
    });
    return stamp;
}

std::string Win32System::TimeStamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return FormatTimeStamp(now);
}

}  // namespace pelimar
