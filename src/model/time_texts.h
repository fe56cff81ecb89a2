// Time-of-day texts.
#pragma once

#include <string>

// t is seconds from 0:00 of the operating day; hours are not reduced modulo 24 (the next day's
// hours show as 24, 25 ...); parts of a negative t are negative, as C division gives them.
// Each returns its own string, so several calls in one expression never overwrite each other.
// With printf-style formatting pass .c_str().

std::string FormatHours(int t, int zeroPad, int spacePad);  // "%02d", "%2d" or "%d"
std::string FormatHoursWide(int t);                         // "%2d"
std::string FormatMinutes(int t);                           // "%02d" of (t / 60) % 60
std::string FormatSeconds(int t);                           // "%02d" of t % 60
std::string FormatHms(int t, int colons, int zeroPad, int spacePad);
std::string FormatClock(int t, int colons);  // " 6:05:09": the clock of every window
std::string FormatHm(int t, int colons);     // " 6:30" / " 630"
std::string FormatMs(int t, int colons);     // "05:09"
