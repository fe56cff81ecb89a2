// HTML station timetables: one page per shown station and direction with its departures by hour.
#pragma once

#include <string>

#include "model/line_style.h"
#include "views/dia/timetable_layout.h"

namespace views {

struct StationHtmlOptions {
    int doubleTable = 0;
    int smallFontType = 1;
    int smallFontFor = 1;
    int viewTypePos = 0;  // 0 none, 1 above, 2 below, 3 left, 4 right
    int viewForPos = 0;
};
// Section StationTimeTable of the settings ini (defaults above).
StationHtmlOptions ReadStationHtmlOptions(const char* iniFile);

// A station name as one file name inside the output folder: path separators, drive and wildcard
// marks, control bytes, leading dots and bytes that are no whole CP932 character (a lead byte
// without its trail byte among them) become "_" (lead-byte aware, so 表 and ソ stay whole).
std::string SafeFileNamePart(const char* name);
// "<", ">", "&" and '"' as entities.
std::string HtmlEscape(const char* text);

// The page of target t (CP932, "\n" line ends) from the dias the layout shows in that direction.
std::string StationTimetableHtml(const TimetableLayout& layout, const LineStyle* styles, const StationHtmlOptions& o,
                                 int target, bool down);
// Writes the pages of one direction into folder (program path), one file per station: a station
// whose cleaned name an earlier station already gives gets a "(2)", "(3)" ... after it. On a file
// that cannot be written the box names it and the direction stops. Returns the number of files written, -1 on a failure.
int WriteStationTimetableHtml(const TimetableLayout& layout, const LineStyle* styles, const std::string& folder,
                              const StationHtmlOptions& o, bool down, void* owner);

}  // namespace views
