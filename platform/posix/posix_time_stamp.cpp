#include <ctime>

#include <langinfo.h>
#include <locale.h>

#include "posix_handles.h"
#include "posix_system.h"

namespace pelimar {

std::string FormatTimeStamp(const std::tm& local, const char* localeName) {
    // The user's LC_TIME, without changing the process's global locale. When not even the C
    // locale can be had (no memory for it), the C locale's formats, which hold only numbers.
    Locale locale(newlocale(LC_TIME_MASK, localeName, static_cast<locale_t>(0)));
    if (!locale.Valid()) locale = Locale(newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0)));
    std::string format = locale.Valid() ? nl_langinfo_l(D_FMT, locale.Get()) : "%m/%d/%y";
    if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0)
        format += std::string(" ") + (locale.Valid() ? nl_langinfo_l(T_FMT, locale.Get()) : "%H:%M:%S");
    char text[256];
    const std::size_t length = locale.Valid() ? strftime_l(text, sizeof text, format.c_str(), &local, locale.Get())
                                              : strftime(text, sizeof text, format.c_str(), &local);
    return std::string(text, length);
}

std::string PosixSystem::TimeStamp() {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return FormatTimeStamp(local, "");
}

}  // namespace pelimar
