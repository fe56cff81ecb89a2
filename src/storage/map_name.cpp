/*
 * Replaces the names in the loaded global tables with entries from five CSV tables. ReadCsvTable
 * first loads each file into memory; the global arrays are then walked from slot 1 and matching
 * names overwritten in place through Set, which also keeps the count that is returned. The order
 * of the walk matters: rail names are matched against target names that are still untranslated, so
 * rails come before targets, while diagram destinations copy a target's short name and so come
 * after. The count is a file-wide variable reset at the start of a translation, so two
 * translations must not overlap.
 */
#include "storage/map_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/target.h"
#include "model/csv.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"

namespace storage {

namespace {

constexpr const char* kReadError = "ファイル読み込みエラー";

using Table = std::vector<CsvTableRow>;

const char* Cell(const CsvTableRow& row, int k) { return row.cells[k]; }

// Whether name is exactly the parts one after another.
bool IsConcat(const char* name, std::initializer_list<const char*> parts) {
    const char* p = name;
    for (const char* part : parts) {
        std::size_t n = std::strlen(part);
        // A name shorter than the part differs at its terminator, so p never moves past the end of
        // name. An empty part matches anywhere and moves nothing.
        if (std::strncmp(p, part, n) != 0) return false;
        p += n;
    }
    return *p == '\0';
}

bool StartsWith(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Names changed by the current translation.
int g_namesChanged = 0;

// Sets a name, counting it when it changes.
void Set(char* dst, std::size_t size, const std::string& value) {
    // The old text is compared with what dst holds after the copy, not with value, so a value that
    // is cut to the same text as before does not count as a change.
    char before[kCsvTableCellSize];
    plat::CopyText(before, sizeof before, dst);
    plat::CopyText(dst, size, value);
    if (std::strcmp(before, dst) != 0) ++g_namesChanged;
}

template <std::size_t N>
void Put(char (&dst)[N], const char* src) {
    Set(dst, N, src);
}

// Finds rows by the full name and replaces all three names of one record. The loop goes on after a
// hit and compares the name as it then stands, so with rows A to B and later B to C, a record
// named A ends as C.
template <std::size_t A, std::size_t B, std::size_t C>
void TranslateThree(char (&letter)[A], char (&shortName)[B], char (&name)[C], const Table& rows) {
    for (const CsvTableRow& row : rows) {
        if (std::strcmp(name, Cell(row, 0)) != 0) continue;
        Put(letter, Cell(row, 1));
        Put(shortName, Cell(row, 2));
        // The full name is the key of the comparison above. It is replaced last, once the other
        // cells of the matching row have been used.
        Put(name, Cell(row, 3));
    }
}

struct Arrow {
    const char* from;
    const char* to;
};
// Signs that join two target names in a rail name, each with the ASCII form that replaces it.
constexpr Arrow kArrows[] = {{"←", "<-"}, {"→", "->"}, {"＝", "=="}};

// Rebuilds a rail name from its parts. With target rows 甲,K,Kou and 乙,O,Otsu and suffix row
// 上り,U,Up, the rail 甲上り gets the name KouUp and the short name KouU, while 甲→乙上り gets Kou->OtsuUp
// and K->OU. The plain form uses cell 2 of the target row for both names; the joined form takes
// cell 1 for the short name.
void TranslateRail(Rail& r, const Table& suffixes, const std::vector<std::pair<int, const CsvTableRow*>>& named) {
    for (const CsvTableRow& s : suffixes) {
        const char* key = Cell(s, 0);
        for (const auto& [t, x] : named) {
            const char* tName = g_targets[t].name;
            if (IsConcat(r.name, {tName, key})) {
                Set(r.name, sizeof r.name, plat::Format("%s%s", Cell(*x, 2), Cell(s, 2)));
                Set(r.shortName, sizeof r.shortName, plat::Format("%s%s", Cell(*x, 2), Cell(s, 1)));
            }
            for (const auto& [u, y] : named) {
                // Tested on every pass because a hit below rewrites r.name. It also spares the
                // comparisons for targets that cannot begin this rail's name.
                if (!StartsWith(r.name, tName)) break;
                for (const Arrow& a : kArrows) {
                    if (!IsConcat(r.name, {tName, a.from, g_targets[u].name, key})) continue;
                    Set(r.name, sizeof r.name, plat::Format("%s%s%s%s", Cell(*x, 2), a.to, Cell(*y, 2), Cell(s, 2)));
                    Set(r.shortName, sizeof r.shortName,
                        plat::Format("%s%s%s%s", Cell(*x, 1), a.to, Cell(*y, 1), Cell(s, 1)));
                }
            }
        }
    }
}

}  // namespace

std::vector<CsvTableRow> ReadCsvTable(int* rowCount, const char* path, int columns, void* window) {
    Table rows;
    if (rowCount) *rowCount = 0;
    const std::string shownPath = plat::PathForDisplay(path ? path : "");
    const char* shown = shownPath.c_str();
    FILE* f = path ? plat::FOpen(path, "r") : nullptr;
    if (!f) {
        plat::MessageBox(window, plat::Format("読み込みファイル'%s'は開けませんでした。\n", shown).c_str(), kReadError,
                         plat::MB_OK);
        return rows;
    }
    // Field 0 is read in addition to the columns, so the largest column number is one below the
    // number of cells.
    columns = std::max(0, std::min(columns, kCsvTableCells - 1));
    char fields[kCsvTableCells][kCsvFieldSize];
    plat::ForEachLine(f, [&](const std::string& line) {
        // Cleared for each line, so that a line with few fields gives empty cells and not those of
        // the line before.
        std::memset(fields, 0, sizeof fields);
        SplitCsvLine(line.c_str(), nullptr, nullptr, fields, columns + 1);
        CsvTableRow row;
        std::memset(&row, 0, sizeof row);
        for (int k = 0; k <= columns; ++k) plat::CopyText(row.cells[k], fields[k]);
        rows.push_back(row);
    });
    if (std::fclose(f) != 0)
        plat::MessageBox(window, plat::Format("ファイル'%s'は閉じられませんでした。\n", shown).c_str(), kReadError,
                         plat::MB_OK);
    if (rowCount) *rowCount = static_cast<int>(rows.size());
    return rows;
}

int TranslateMapNames(void* window, const char* dataFolder) {
    g_namesChanged = 0;
    const char* folder = dataFolder ? dataFolder : "";
    auto read = [&](const char* name, int columns) {
        std::string path = plat::Format("%s\\%s", folder, name);
        return ReadCsvTable(nullptr, path.c_str(), columns, window);
    };
    const Table targetRows = read("target.csv", 3);
    const Table suffixRows = read("rail_suffix.csv", 2);
    const Table typeRows = read("d_type.csv", 3);
    const Table setRows = read("signal_set.csv", 2);
    const Table imageRows = read("signal_bmp.csv", 1);

    // Bounded by both the last used index and the array size, since the count alone does not prove
    // that the slot exists.
    for (int i = 1; i <= g_dTypeLast && i < kDTypeSlots; ++i) {
        DType& t = g_dTypes[i];
        TranslateThree(t.letterName, t.shortName, t.name, typeRows);
    }

    for (int i = 1; i <= g_signalSetCount && i < kSignalSetMax; ++i) {
        SignalSet& set = g_signalSets[i];
        for (const CsvTableRow& row : setRows) {
            if (std::strcmp(set.secondName, Cell(row, 0)) != 0) continue;
            Put(set.name, Cell(row, 1));
            Put(set.secondName, Cell(row, 2));
        }
    }

    for (int i = 1; i <= g_signalImageCount && i < kSignalImageMax; ++i) {
        SignalImage& img = g_signalImages[i];
        for (const CsvTableRow& row : imageRows)
            if (std::strcmp(img.name, Cell(row, 0)) == 0) Put(img.name, Cell(row, 1));
    }

    // Slots are numbered from 1, so the last usable index is the capacity less one. A missing
    // table gives 0 and its loops do nothing.
    const int targets = g_targets ? std::min(g_targetCount, g_targetCapacity - 1) : 0;
    // Every (target, row) whose key is the target's name; the target names stay as they are
    // while the rails are done.
    std::vector<std::pair<int, const CsvTableRow*>> named;
    // The pairs keep pointers into targetRows, which must stay unchanged until the rails are done.
    // A target matched by two rows gives two pairs.
    for (int t = 1; t <= targets; ++t)
        for (const CsvTableRow& row : targetRows)
            if (std::strcmp(g_targets[t].name, Cell(row, 0)) == 0) named.emplace_back(t, &row);
    const int rails = g_rails ? std::min(g_railCount, g_railCapacity - 1) : 0;
    for (int r = 1; r <= rails; ++r) TranslateRail(g_rails[r], suffixRows, named);

    for (int t = 1; t <= targets; ++t) {
        Target& tg = g_targets[t];
        TranslateThree(tg.letterName, tg.shortName, tg.name, targetRows);
    }
    const int stations = g_stations ? std::min(g_stationCount, g_stationCapacity - 1) : 0;
    for (int s = 1; s <= stations; ++s) {
        Station& st = g_stations[s];
        TranslateThree(st.letterName, st.shortName, st.name, targetRows);
    }

    for (int d = 1; g_diagrams && d <= g_diagramCount && d < g_diagramCapacity; ++d) {
        Diagram& dg = g_diagrams[d];
        // The target index is checked against the same limit as the loops above, because it is
        // used directly as an array index.
        if (dg.direction == 0 || dg.destTarget <= 0 || dg.destTarget > targets) continue;
        Put(dg.destText, g_targets[dg.destTarget].shortName);
    }
    // The rails' display names are built from their names.
    BuildRailDirectionNames();
    return g_namesChanged;
}

}  // namespace storage
