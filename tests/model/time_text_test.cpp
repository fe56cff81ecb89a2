/*
 * Checks the texts made from a number of seconds: padding, separators, hours past midnight,
 * negative values and both int limits. The table compares finished strings, and a second test
 * makes several calls side by side to show that their results do not share a buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/time_texts.h"

TEST(TimeTexts, Table) {
    struct Case {
        const char* what;
        std::string got;
        const char* expected;
    };
    // Clock hours do not wrap at 24: 90000 is 25 * 3600 and reads 25:00:00. FormatMs drops whole
    // hours instead, so 3661 reads 01:01. Division truncates toward zero, which gives -61 the
    // parts 0, -1 and -1, with a sign on both minutes and seconds.
    const Case cases[] = {
        {"clock of 0", FormatClock(0, 1), " 0:00:00"},
        {"clock of 6:05:09", FormatClock(6 * 3600 + 5 * 60 + 9, 1), " 6:05:09"},
        {"clock of the next day", FormatClock(90000, 1), "25:00:00"},
        {"clock without colons", FormatClock(6 * 3600 + 5 * 60 + 9, 0), " 60509"},
        {"clock of a late hour", FormatClock(100 * 3600 + 1, 1), "100:00:01"},
        {"hm of 6:30 without colons", FormatHm(23400, 0), " 630"},
        {"hm of 6:30", FormatHm(23400, 1), " 6:30"},
        {"hm drops seconds", FormatHm(23459, 1), " 6:30"},
        {"ms of 59", FormatMs(59, 1), "00:59"},
        {"ms keeps minutes within the hour", FormatMs(3600 + 61, 1), "01:01"},
        {"ms without colons", FormatMs(125, 0), "0205"},
        {"hours zero-padded", FormatHours(5 * 3600, 1, 1), "05"},
        {"hours space-padded", FormatHours(5 * 3600, 0, 1), " 5"},
        {"hours plain", FormatHours(5 * 3600, 0, 0), "5"},
        {"hours wide", FormatHoursWide(27 * 3600), "27"},
        {"hms plain", FormatHms(3 * 3600 + 4, 1, 0, 0), "3:00:04"},
        {"hms zero-padded", FormatHms(3 * 3600 + 4, 1, 1, 0), "03:00:04"},
        {"hms compact", FormatHms(3 * 3600 + 4, 0, 1, 0), "030004"},
        {"minutes", FormatMinutes(3599), "59"},
        {"seconds", FormatSeconds(3599), "59"},
        {"negative parts truncate toward zero", FormatClock(-61, 1), " 0:-1:-1"},
        {"negative hours", FormatHms(-3661, 1, 1, 0), "-1:-1:-1"},
        {"int minimum fits", FormatClock(-2147483647 - 1, 1), "-596523:-14:-8"},
        {"int maximum fits", FormatClock(2147483647, 1), "596523:14:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
}

TEST(TimeTexts, TwoCallsInOneExpressionKeepTheirValues) {
    char buf[64];
    // The temporary strings live until the end of the full expression, so the c_str() pointers
    // stay valid during the call.
    std::snprintf(buf, sizeof buf, "%s-%s %s", FormatClock(3600, 1).c_str(), FormatClock(7200, 1).c_str(),
                  FormatHm(10800, 1).c_str());
    EXPECT_STREQ(" 1:00:00- 2:00:00  3:00", buf);
    std::string a = FormatMs(1, 1);
    std::string b = FormatMs(2, 1);
    EXPECT_EQ("00:01", a);  // an earlier result is not changed by a later call
    EXPECT_EQ("00:02", b);
}
