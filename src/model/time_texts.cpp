/*
 * Turns a count of seconds into hour, minute and second texts through one snprintf helper, the
 * combined formats being joined from the single parts.
 */
#include "model/time_texts.h"

#include <cstdio>

namespace {

std::string Printf2(const char* format, int v) {
    // Holds the 11 characters of the longest 32-bit int and its terminator.
    char buf[24];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string FormatHours(int t, int zeroPad, int spacePad) {
    // zeroPad wins over spacePad: 23400 gives "06" with it and " 6" with spacePad alone.
    return Printf2(zeroPad ? "%02d" : spacePad ? "%2d" : "%d", t / 3600);
}

std::string FormatHoursWide(int t) { return FormatHours(t, 0, 1); }

std::string FormatMinutes(int t) { return Printf2("%02d", (t / 60) % 60); }

std::string FormatSeconds(int t) { return Printf2("%02d", t % 60); }

std::string FormatHms(int t, int colons, int zeroPad, int spacePad) {
    const char* sep = colons ? ":" : "";
    return FormatHours(t, zeroPad, spacePad) + sep + FormatMinutes(t) + sep + FormatSeconds(t);
}

std::string FormatClock(int t, int colons) { return FormatHms(t, colons, 0, 1); }

std::string FormatHm(int t, int colons) {
    return FormatHoursWide(t) + (colons ? ":" : "") + FormatMinutes(t);
}

std::string FormatMs(int t, int colons) {
    return FormatMinutes(t) + (colons ? ":" : "") + FormatSeconds(t);
}
