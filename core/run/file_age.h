#pragma once
// Last-write times, and the age Delphi's FileAge gives them: the numbers the desks compare.

#include <cstdint>
#include <string>

namespace pelimar {

// A file's last-write time: 100-nanosecond steps since 1601-01-01 UTC, as Windows counts.
using FileTime = std::int64_t;
inline constexpr FileTime kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

constexpr FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0) {
    return (seconds + kUnixEpochSeconds) * kTicksPerSecond + nanoseconds / 100;
}

// Whole seconds since 1970, rounded down.
constexpr std::int64_t UnixSecondsOf(FileTime time) {
    const std::int64_t seconds = time / kTicksPerSecond - (time % kTicksPerSecond < 0 ? 1 : 0);
    return seconds - kUnixEpochSeconds;
}

// A last-write time as Delphi's FileAge returns it: the local date and time packed as DOS packs
// them (the date in the high word, the seconds halved, so 2-second steps), read as Delphi's
// signed 32-bit Integer. A later time of the same machine is a greater age until 2044.
using FileAge = std::int32_t;
inline constexpr FileAge kNoAge = -1;  // what FileAge returns for a missing file

// The DOS packing of a local date and time; kNoAge outside the years 1980 to 2107.
FileAge DosFileAge(int year, int month, int day, int hour, int minute, int second);

// "2026-12-15 10:30:00", the local time an age holds (its seconds even); "none" for kNoAge.
std::string AgeText(FileAge age);

}  // namespace pelimar
