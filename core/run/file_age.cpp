/*
 * Packs a local calendar time into one 32-bit number and prints such a number back as text, so
 * both functions must keep to the same bit layout.
 */
#include "file_age.h"

#include <cstdio>

namespace pelimar {

FileAge DosFileAge(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980 || year > 2107) return kNoAge;
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    // From 2044 the year offset, 64, sets the top bit, so the signed age is negative.
    return static_cast<FileAge>((date << 16) | time);
}

std::string AgeText(FileAge age) {
    if (age == kNoAge) return "none";
    const auto bits = static_cast<std::uint32_t>(age);
    const unsigned date = bits >> 16, time = bits & 0xFFFFu;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15u, date & 31u,
                  time >> 11, (time >> 5) & 63u, (time & 31u) * 2);
    return text;
}

}  // namespace pelimar
