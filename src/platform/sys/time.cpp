/*
 * Reads the system clocks and breaks moments into local calendar fields. The current time is built
 * as one nanosecond count and goes through the same conversion as any other moment, while tick
 * counts come from the monotonic clock, which a change of the wall time does not set back.
 */
#include "platform/sys/time.h"

#include <ctime>

namespace plat {
namespace {

LocalTime FromTm(const std::tm& tm, int ms) {
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.milliseconds = ms;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

}  // namespace

LocalTime ToLocalTime(int64_t ns) {
    // Floor division, so moments before 1970 keep their second.
    int64_t sec = ns / 1000000000;
    int64_t rest = ns % 1000000000;
    // For -1 ns the division gives 0 and -1; the borrow makes that second -1 and 999999999 ns, so
    // 999 ms.
    if (rest < 0) {
        rest += 1000000000;
        --sec;
    }
    std::time_t tt = static_cast<std::time_t>(sec);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return FromTm(tm, static_cast<int>(rest / 1000000));
}

LocalTime GetLocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ToLocalTime(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
}

uint64_t GetTickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace plat
