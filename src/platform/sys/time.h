// Local time and tick counts in the shape the program expects of the platform.
#pragma once
#include <cstdint>

namespace plat {

struct LocalTime {
    int year = 0;
    int month = 0;         // 1..12
    int day = 0;           // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
    int dayOfWeek = 0;     // 0 Sunday .. 6 Saturday
};

// The current local time.
LocalTime GetLocalTime();
// Local time of a moment given as nanoseconds since 1970-01-01 UTC (file times).
LocalTime ToLocalTime(int64_t unixNanoseconds);

// Milliseconds since an arbitrary fixed point (monotonic). The 32-bit form wraps after 49.7 days
// as the program's callers expect of a tick count.
uint64_t GetTickCount64();
inline uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

}  // namespace plat
