#include "views/dia/timetable_html.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "app/line_style.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/route_search.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/profile.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"

namespace views {

namespace {

std::string Colour(std::uint32_t c) { return plat::Format("#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

struct Departure {
    int time;  // day-folded
    int dia;
};

std::vector<Departure> DeparturesAt(const TimetableLayout& layout, int target, bool down) {
    std::vector<Departure> out;
    for (int d = 1; d <= g_diagramCount; ++d) {
        if (!layout.IsShownInSection(d, down ? kSectionDown : kSectionUp)) continue;
        DEvent* e = FirstDEvent(g_diagrams[d].events);
        for (; e && e->kind != DEV_END; ++e) {
            if (e->kind != DEV_DEPARTURE || !IsRailIndex(e->rail) || g_rails[e->rail].target != target) continue;
            out.push_back(Departure{NormalizeDayTime(e->time), d});
            break;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Departure& a, const Departure& b) { return a.time < b.time; });
    return out;
}

// A file name as the file system compares it: ASCII letters without regard to case, the two
// bytes of a CP932 character as they are.
std::string FoldedName(const std::string& name) {
    std::string out = name;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (plat::IsLeadByte(c) && i + 1 < out.size()) ++i;
        else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
    return out;
}

// The file name part of every station, by station index: its cleaned name, and for a station
// whose cleaned name an earlier station already gives ("a/b" after "a:b", "AB" after "ab"), that
// name with the first "(2)", "(3)" ... no other station's name takes, so no page replaces another.
// By station index, not by the shown list, so a station keeps its file in both directions.
std::vector<std::string> StationFileNames() {
    std::vector<std::string> names(static_cast<std::size_t>(g_targetCount > 0 ? g_targetCount + 1 : 1));
    std::set<std::string> taken;
    std::vector<int> later;
    for (int t = 1; t <= g_targetCount; ++t) {
        names[static_cast<std::size_t>(t)] = SafeFileNamePart(g_targets[t].name);
        if (!taken.insert(FoldedName(names[static_cast<std::size_t>(t)])).second) later.push_back(t);
    }
    for (int t : later) {
        std::string& name = names[static_cast<std::size_t>(t)];
        const std::string base = name;
        for (int k = 2;; ++k) {
            name = plat::Format("%s(%d)", base.c_str(), k);
            if (taken.insert(FoldedName(name)).second) break;
        }
    }
    return names;
}

std::string Wrapped(const char* text, int small) {
    const std::string t = HtmlEscape(text);
    return small ? "<SMALL>" + t + "</SMALL>" : t;
}

}  // namespace

StationHtmlOptions ReadStationHtmlOptions(const char* iniFile) {
    StationHtmlOptions o;
    if (!iniFile || !iniFile[0]) return o;
    const char* s = "StationTimeTable";
    o.doubleTable = plat::GetPrivateProfileInt(s, "DoubleTable", o.doubleTable, iniFile);
    o.smallFontType = plat::GetPrivateProfileInt(s, "SmallFontType", o.smallFontType, iniFile);
    o.smallFontFor = plat::GetPrivateProfileInt(s, "SmallFontFor", o.smallFontFor, iniFile);
    o.viewTypePos = plat::GetPrivateProfileInt(s, "ViewTypePos", o.viewTypePos, iniFile);
    o.viewForPos = plat::GetPrivateProfileInt(s, "ViewForPos", o.viewForPos, iniFile);
    return o;
}

std::string SafeFileNamePart(const char* name) {
    std::string out;
    for (const char* p = name; *p;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Only a whole, mapped character is kept: a lead byte without its trail byte would take
        // the first byte of the text after the name, and bytes that are no CP932 name no file.
        if (plat::IsLeadByte(c) && p[1] && plat::IsValidCp932(std::string_view(p, 2))) {
            out.append(p, 2);
            p += 2;
            continue;
        }
        const bool bad = c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
                         c == '"' || c == '<' || c == '>' || c == '|' ||
                         (c >= 0x80 && !plat::IsValidCp932(std::string_view(p, 1))) ||
                         (c == '.' && out.find_first_not_of('_') == std::string::npos);
        out += bad ? '_' : static_cast<char>(c);
        ++p;
    }
    return out.empty() ? "_" : out;
}

std::string HtmlEscape(const char* text) {
    std::string out;
    for (const char* p = text; *p;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Only a real trail byte goes with a lead byte: a browser reads a lead byte before '<'
        // or '&' as a bad character and the '<' or '&' as markup, so those are escaped too.
        const unsigned char next = static_cast<unsigned char>(p[1]);
        if (plat::IsLeadByte(c) && ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC))) {
            out.append(p, 2);
            p += 2;
            continue;
        }
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += static_cast<char>(c);
        }
        ++p;
    }
    return out;
}

std::string StationTimetableHtml(const TimetableLayout& layout, const LineStyle* styles, const StationHtmlOptions& o,
                                 int target, bool down) {
    const char* dir = down ? "（下り）" : "（上り）";
    std::string h = "<HTML>\n";
    // Without the charset a browser guesses the page's encoding.
    h += "<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\n</HEAD>\n";
    h += "<BODY>\n<TABLE BORDER>\n<TR>\n<TH COLSPAN=2>\n";
    h += HtmlEscape(g_targets[target].name) + dir + "\n</TH>\n</TR>\n";
    auto close = [&] {
        if (o.doubleTable) h += "</TR></TABLE>";
        h += "\n</TD>\n</TR>\n";
    };
    int hour = -1;
    for (const Departure& dep : DeparturesAt(layout, target, down)) {
        const Diagram& d = g_diagrams[dep.dia];
        const int hh = dep.time / 3600;
        if (hh != hour) {
            if (hour >= 0) close();
            hour = hh;
            h += plat::Format("<TR>\n<TH>\n%2d\n</TH>\n<TD ALIGN=\"left\">\n", hh);
            if (o.doubleTable) h += "<TABLE HSPACE=0 VSPACE=0 CELLPADDING=0 CELLSPACING=1><TR>";
        }
        const int kind = FirstArrivalKind(d);
        const bool marked = kind >= kSearchDirect && kind <= kSearchEarlierLeg;
        if (o.doubleTable) {
            if (kind == kSearchDirect) h += "<TD BGCOLOR=\"" + Colour(styles[1].colour) + "\">";
            else if (marked) h += "<TD BGCOLOR=\"" + Colour(styles[2].colour) + "\">";
            else h += "<TD>";
        } else if (marked) {
            h += "<B>";
        }
        const std::uint32_t typeColour = d.dType >= 0 && d.dType < kDTypeSlots ? g_dTypes[d.dType].lineStyle.colour : 0;
        h += "<FONT COLOR=\"" + Colour(typeColour) + "\">";
        char type[64] = "", dest[64] = "";
        FormatTrainTypeName(type, sizeof type, dep.dia, 1, 0);
        FormatDestinationName(dest, sizeof dest, dep.dia, 1, 0);
        auto at = [&](int pos) {
            if (o.viewTypePos == pos) h += Wrapped(type, o.smallFontType);
            if (o.viewForPos == pos) h += Wrapped(dest, o.smallFontFor);
        };
        at(1);
        if (o.viewTypePos == 1 || o.viewForPos == 1) h += "<BR>";
        at(3);
        h += plat::Format("%02d", (dep.time / 60) % 60);
        at(4);
        if (o.viewTypePos == 2 || o.viewForPos == 2) h += "<BR>";
        at(2);
        h += "</FONT>";
        if (o.doubleTable) h += "</TD>";
        else h += marked ? "</B> " : " ";
    }
    if (hour >= 0) close();
    h += "</TABLE>\n</BODY>\n</HTML>\n";
    return h;
}

int WriteStationTimetableHtml(const TimetableLayout& layout, const LineStyle* styles, const std::string& folder,
                              const StationHtmlOptions& o, bool down, void* owner) {
    if (!layout.laidOut) return 0;
    const std::vector<int>& list = down ? layout.ascending : layout.descending;
    int written = 0;
    const std::vector<std::string> names = StationFileNames();
    for (int t : list) {
        if (!IsTargetIndex(t)) continue;
        std::string base = folder;
        // A folder named 時刻表 ends in the byte of a backslash without ending in a separator.
        if (!base.empty() && !plat::EndsWithBackslash(base)) base += '\\';
        const std::string path = base + names[static_cast<std::size_t>(t)] + (down ? "（下り）.htm" : "（上り）.htm");
        std::string text = StationTimetableHtml(layout, styles, o, t, down), bytes;
        for (char c : text) {
            if (c == '\n') bytes += '\r';
            bytes += c;
        }
        // A file that was opened but not written whole (a full disk) is reported as not closed.
        plat::AtomicFile file;
        const char* failure = nullptr;
        if (std::FILE* f = file.Open(path.c_str(), false)) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || !file.Commit(false))
                failure = "書き込みファイル'%s'は閉じられませんでした。\n";
        } else {
            failure = "書き込みファイル'%s'は開けませんでした。\n";
        }
        if (failure) {
            const std::string text = plat::Format(failure, plat::PathForDisplay(path).c_str());
            plat::MessageBox(owner, text.c_str(), "ファイル書き込みエラー", plat::MB_OK);
            return -1;
        }
        ++written;
    }
    return written;
}

}  // namespace views
