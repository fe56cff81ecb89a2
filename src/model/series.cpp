/*
 * Loads vehicle series from information files into fixed records, compares and matches them, and
 * keeps the references to them right when one is removed. ReadSeriesInfoFile fills a record's
 * plain fields and then reads the two pair tables named in the file through ReadNamedTable and
 * ReadPairTable. Each record owns its tables as arrays closed by {0, 0}, so copying, freeing and
 * comparing all go through the table helpers. The matching functions find a loaded series for a
 * file, or a file for a loaded series, by names, car count and optionally write time.
 * DeleteSeriesAt closes the gap in g_series and renumbers units and velocity types in step.
 */
#include "model/series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "services/shell_settings.h"
#include "model/train.h"
#include "model/csv.h"
#include "model/ini_reader.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"

// The constructor runs for every record at program start, so unused records also hold null tables
// and can be copied over or freed without further setup.
Series g_series[kSeriesMax];
int g_seriesCount = 0;
SignalImage g_signalImages[kSignalImageMax];
void (*g_renumberKeptUnitSeriesHook)(int deleted, int last) = nullptr;

namespace {

const char kInfoSection[] = "形式情報";
const char kReadErrorCaption[] = "ファイル読み込みエラー";

// A null owner makes this silent, which lets MatchSeriesFile probe table files without message
// boxes. The format must hold exactly one %s, for the path.
void ShowFileError(void* owner, const char* format, const char* path) {
    if (!owner) return;
    std::string text = plat::Format(format, plat::PathForDisplay(path ? path : "").c_str());
    plat::MessageBox(owner, text.c_str(), kReadErrorCaption, plat::MB_OK);
}

// Takes the pointer by reference and nulls it, so releasing the same table twice does nothing the
// second time.
void ReleaseTable(SeriesPair*& t) {
    delete[] t;
    t = nullptr;
}

// Deep copy of a table, closing pair included. The previous array of dst is freed, so a pointer
// borrowed from it is no longer valid after the call.
void CopyTable(SeriesPair*& dst, const SeriesPair* src) {
    // Covers both pointers being null and both naming one array; in the second case releasing dst
    // would free the source as well.
    if (dst == src) return;
    if (!src) {
        ReleaseTable(dst);
        return;
    }
    // The stored count is not used here: the length is found from the closing pair, so the copy
    // stays terminated whatever the count says.
    int n = PairTableLength(src);
    SeriesPair* fresh = new SeriesPair[static_cast<std::size_t>(n)];
    std::memcpy(fresh, src, sizeof(SeriesPair) * static_cast<std::size_t>(n));
    ReleaseTable(dst);
    dst = fresh;
}

// Converting a double outside the int range is undefined in C++, so values are clamped to the int
// limits first and NaN becomes 0.
int TruncToInt(double v) {
    // NaN is the one value that does not equal itself; it would also slip through both range tests
    // below.
    if (!(v == v)) return 0;  // NaN
    if (v >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// File values in km/h/s x 100 to the record's km/h/s x 1024, truncated toward zero.
int PerHundredTo1024(int v) { return static_cast<int>(static_cast<int64_t>(v) * 1024 / 100); }

// Reads a pair table file. On failure the table and *count are left alone except that *count
// becomes 0, as when the file holds no line.
int ReadPairTable(SeriesPair*& table, int* count, const char* path, void* owner, bool fineX) {
    // The first pass over the file only sizes the array; the second pass below reads the pairs.
    int n = CountFileLinesReporting(path, owner);
    *count = 0;
    if (n <= 0) return 0;
    FILE* f = plat::FOpen(path, "r");
    if (!f) {
        ShowFileError(owner, "読み込みファイル'%s'は開けませんでした。\n", path);
        return 0;
    }
    // One pair more than the lines counted, so the closing pair has room even when all n lines are
    // read.
    SeriesPair* fresh = new SeriesPair[static_cast<std::size_t>(n) + 1];
    char line[kCsvLineSize];
    int read = 0;
    // The file may have changed since it was counted: never more than n pairs.
    while (read < n && ReadCsvLine(f, line, nullptr)) {
        // Cleared for every line, so a field missing from a short line cannot carry over from the
        // line before.
        int ints[2] = {0, 0};
        double doubles[2] = {0.0, 0.0};
        // Both columns are parsed as int and as double; fineX then decides which form of x is
        // used, while y is the int in either case.
        SplitCsvLine(line, ints, doubles, nullptr, 2);
        // With fineX a speed bound keeps its fraction: 25.5 in the file becomes 25.5 * 1024 =
        // 26112. Without it x is a whole number, as for curve radii.
        fresh[read].x = fineX ? TruncToInt(doubles[0] * 1024.0) : ints[0];
        fresh[read].y = ints[1];
        ++read;
    }
    // Placed after the pairs really read, not after the n counted, so a file that has shrunk since
    // the count still gives a properly closed table.
    fresh[read] = SeriesPair{0, 0};
    // The old table goes only now that the new one is complete; the early returns above therefore
    // leave it in use.
    ReleaseTable(table);
    table = fresh;
    *count = read;
    if (std::fclose(f) != 0) {
        ShowFileError(owner, "ファイル'%s'は閉じられませんでした。\n", path);
        return 0;
    }
    return 1;
}

// The int array must be in the order year, month, day, hour, minute, second, which is how
// ReadSeriesInfoFile stores it.
bool TimeEquals(const int fileTime[6], const plat::LocalTime& t) {
    return fileTime[0] == t.year && fileTime[1] == t.month && fileTime[2] == t.day &&
           fileTime[3] == t.hour && fileTime[4] == t.minute && fileTime[5] == t.second;
}

// The names and car count that identify the series a file describes, and its write time.
struct FileIdentity {
    char name[256];
    char shortName[21];
    int cars;
    plat::LocalTime time;
};

// Reads just the identifying keys, so a folder can be searched without loading each file as a full
// series. Missing keys give empty names and 0 cars.
void ReadIdentity(const char* path, FileIdentity* id) {
    plat::GetPrivateProfileString(kInfoSection, "形式名", "", id->name, sizeof id->name, path);
    plat::GetPrivateProfileString(kInfoSection, "略記", "", id->shortName, sizeof id->shortName, path);
    id->cars = plat::GetPrivateProfileInt(kInfoSection, "両数", 0, path);
    // Cleared first because the caller's FileIdentity is an uninitialised local, and Identifies
    // may compare these fields.
    id->time = plat::LocalTime{};
    plat::GetLastWriteTime(path, &id->time);
}

// With checkTime 0 a file that was rewritten but keeps its names and car count still matches;
// otherwise the write time must agree to the second.
bool Identifies(const FileIdentity& id, const Series& s, int checkTime) {
    if (std::strcmp(s.shortName, id.shortName) != 0 || std::strcmp(s.name, id.name) != 0 ||
        s.cars != id.cars)
        return false;
    return !checkTime || TimeEquals(s.fileTime, id.time);
}

// Path of a table file named in a series information file: the name must stay inside its
// folder (a name from a file never reaches elsewhere). Empty when there is no usable table.
std::string TablePath(int folderSlot, const char* name) {
    const char* folder = g_folderTable[folderSlot];
    if (name[0] == '\0' || folder[0] == '\0' || !plat::IsPlainRelativePath(name)) return "";
    return plat::JoinPath(folder, name);
}

// Reads the table named by key into *table (null when there is none).
void ReadNamedTable(const char* infoPath, const char* key, int folderSlot, Series* s, bool accel,
                    void* owner) {
    char name[256];
    plat::GetPrivateProfileString(kInfoSection, key, "", name, sizeof name, infoPath);
    std::string path = TablePath(folderSlot, name);
    SeriesPair*& table = accel ? s->accelerationTable : s->curveLimitTable;
    int& count = accel ? s->accelerationCount : s->curveLimitCount;
    // ReadPairTable leaves the table pointer alone when it fails, so the old table must be dropped
    // beforehand. Otherwise a missing or unreadable file would leave the previous table in place
    // beside a count of 0.
    ReleaseTable(table);
    count = 0;
    if (path.empty()) return;
    if (accel)
        ReadAccelerationTable(s, path.c_str(), owner);
    else
        ReadCurveLimitTable(s, path.c_str(), owner);
}

bool SameBrakes(const Series* a, const Series* b) {
    return a->acceleration == b->acceleration && a->serviceBrake[0] == b->serviceBrake[0] &&
           a->serviceBrake[1] == b->serviceBrake[1] && a->serviceBrake[2] == b->serviceBrake[2] &&
           a->atcBrake == b->atcBrake && a->emergencyBrake == b->emergencyBrake;
}

// Compares what affects how a train runs. Names, capacity, door data and sounds are left out, so
// two differently named series can be equal here.
bool SameRunning(const Series* a, const Series* b) {
    if (a->maxSpeed != b->maxSpeed || a->gauge != b->gauge) return false;
    for (int k = 0; k < 6; ++k)
        if (a->electrification[k] != b->electrification[k]) return false;
    if (!SameBrakes(a, b)) return false;
    // With characteristics switched off in the map setting, differences in resistance, inertia and
    // tables are ignored, and the result can change when that setting does.
    if (!g_mapSetting.UseCharacteristic) return true;
    return a->useCharacteristic == b->useCharacteristic &&
           a->accelerationCount == b->accelerationCount && a->curveLimitCount == b->curveLimitCount &&
           a->inertiaFactor == b->inertiaFactor && a->resistanceA == b->resistanceA &&
           a->resistanceB == b->resistanceB && a->resistanceC == b->resistanceC &&
           a->resistanceD == b->resistanceD && a->curveResistance == b->curveResistance &&
           PairTablesEqual(a->accelerationTable, b->accelerationTable) &&
           PairTablesEqual(a->curveLimitTable, b->curveLimitTable);
}

}  // namespace

// The table pointers must be null before the body runs, because InitSeries begins by deleting
// whatever they point to. The motor tables are cleared here because InitSeries does not touch
// them.
Series::Series() : motorTables{}, accelerationTable(nullptr), curveLimitTable(nullptr) { InitSeries(this); }

Series::~Series() { FreeSeriesTables(this); }

// Needs a constructed record: the table pointers must be null or owned, as they are freed first.
// It also serves to empty a record that has been in use.
void InitSeries(Series* s) {
    FreeSeriesTables(s);
    s->dataVersion = s->cars = s->length = s->doorCount = s->doorWidth = s->capacity = 0;
    s->maxLoadRate = s->maxSpeed = s->gauge = 0;
    for (int k = 0; k < 6; ++k) s->electrification[k] = 0;
    for (int k = 0; k < 3; ++k) {
        s->turnaroundTime[k] = s->couplingTime[k] = s->splittingTime[k] = 0;
        s->serviceBrake[k] = 0;
    }
    s->acceleration = s->atcBrake = s->emergencyBrake = 0;
    s->useCharacteristic = s->accelerationCount = s->curveLimitCount = 0;
    s->trainMass = s->motorCount = 0;
    s->inertiaFactor = s->resistanceA = s->resistanceB = 0.0;
    s->resistanceC = s->resistanceD = s->curveResistance = 0.0;
    s->keepCount = 0;
    for (int k = 0; k < 6; ++k) s->fileTime[k] = 0;
    s->runningSoundSpeed = 0;
    for (char* text : {s->shortName, s->name, s->image, s->image16, s->doorOpenSound,
                       s->doorCloseSound, s->atcSound, s->pointSound, s->runningSound, s->bveSound,
                       s->imagePath, s->image16Path})
        text[0] = '\0';
    s->useCount = 0;
    s->photoWidth = s->photoHeight = s->iconWidth = s->iconHeight = 0;
}

// Leaves accelerationCount and curveLimitCount as they are; a caller that keeps the record has to
// reset or overwrite them.
void FreeSeriesTables(Series* s) {
    ReleaseTable(s->accelerationTable);
    ReleaseTable(s->curveLimitTable);
}

// Both members must be zero to close a table, so {0, 40} is an ordinary pair. A table of {300,
// 40}, {0, 0} has length 2, and one with nothing but the closing pair has length 1.
int PairTableLength(const SeriesPair* t) {
    if (!t) return 0;
    int n = 0;
    while (t[n].x != 0 || t[n].y != 0) ++n;
    return n + 1;
}

void CopyAccelerationTable(Series* dst, const Series* src) {
    CopyTable(dst->accelerationTable, src->accelerationTable);
}

void CopyCurveLimitTable(Series* dst, const Series* src) {
    CopyTable(dst->curveLimitTable, src->curveLimitTable);
}

// Copies the series data and gives dst its own tables. The loaded pictures, their sizes and
// motorTables stay as they were in dst, which is why DeleteSeriesAt moves the pictures separately.
// A new field in Series has to be added here by hand.
void CopySeries(Series* dst, const Series* src) {
    if (dst == src) return;
    dst->dataVersion = src->dataVersion;
    dst->cars = src->cars;
    dst->length = src->length;
    dst->doorCount = src->doorCount;
    dst->doorWidth = src->doorWidth;
    dst->capacity = src->capacity;
    dst->maxLoadRate = src->maxLoadRate;
    dst->maxSpeed = src->maxSpeed;
    std::memcpy(dst->electrification, src->electrification, sizeof dst->electrification);
    dst->gauge = src->gauge;
    std::memcpy(dst->turnaroundTime, src->turnaroundTime, sizeof dst->turnaroundTime);
    std::memcpy(dst->couplingTime, src->couplingTime, sizeof dst->couplingTime);
    std::memcpy(dst->splittingTime, src->splittingTime, sizeof dst->splittingTime);
    dst->acceleration = src->acceleration;
    std::memcpy(dst->serviceBrake, src->serviceBrake, sizeof dst->serviceBrake);
    dst->atcBrake = src->atcBrake;
    dst->emergencyBrake = src->emergencyBrake;
    dst->useCharacteristic = src->useCharacteristic;
    dst->accelerationCount = src->accelerationCount;
    dst->curveLimitCount = src->curveLimitCount;
    dst->trainMass = src->trainMass;
    dst->motorCount = src->motorCount;
    dst->inertiaFactor = src->inertiaFactor;
    dst->resistanceA = src->resistanceA;
    dst->resistanceB = src->resistanceB;
    dst->resistanceC = src->resistanceC;
    dst->resistanceD = src->resistanceD;
    dst->curveResistance = src->curveResistance;
    dst->keepCount = src->keepCount;
    std::memcpy(dst->fileTime, src->fileTime, sizeof dst->fileTime);
    dst->runningSoundSpeed = src->runningSoundSpeed;
    std::memcpy(dst->shortName, src->shortName, sizeof dst->shortName);
    std::memcpy(dst->name, src->name, sizeof dst->name);
    std::memcpy(dst->image, src->image, sizeof dst->image);
    std::memcpy(dst->image16, src->image16, sizeof dst->image16);
    std::memcpy(dst->doorOpenSound, src->doorOpenSound, sizeof dst->doorOpenSound);
    std::memcpy(dst->doorCloseSound, src->doorCloseSound, sizeof dst->doorCloseSound);
    std::memcpy(dst->atcSound, src->atcSound, sizeof dst->atcSound);
    std::memcpy(dst->pointSound, src->pointSound, sizeof dst->pointSound);
    std::memcpy(dst->runningSound, src->runningSound, sizeof dst->runningSound);
    std::memcpy(dst->bveSound, src->bveSound, sizeof dst->bveSound);
    dst->useCount = src->useCount;
    std::memcpy(dst->imagePath, src->imagePath, sizeof dst->imagePath);
    std::memcpy(dst->image16Path, src->image16Path, sizeof dst->image16Path);
    // The counts were copied above as plain fields; these calls bring the arrays that belong to
    // them.
    CopyAccelerationTable(dst, src);
    CopyCurveLimitTable(dst, src);
}

// No table and a table holding just the closing pair count as different, since a null pointer
// equals only another null pointer.
int PairTablesEqual(const SeriesPair* a, const SeriesPair* b) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    for (int k = 0;; ++k) {
        if (a[k].x != b[k].x || a[k].y != b[k].y) return 0;
        // Reached only when both pairs are equal, so both tables end at the same place and neither
        // is read past its closing pair.
        if (a[k].x == 0 && a[k].y == 0) return 1;
    }
}

// Recounts from scratch, so it can be called at any time after units or their series change. Units
// with a series number outside the array are skipped.
void CountUnitsPerSeries() {
    for (Series& s : g_series) s.useCount = 0;
    for (int u = 1; IsUnitIndex(u); ++u)
        if (g_units[u].series >= 0 && g_units[u].series < kSeriesMax) ++g_series[g_units[u].series].useCount;
}

// Moves the later records down in ascending order. Deleting 2 of 4: units naming 3 become 2 and
// record 3 moves to 2, then units naming 4 become 3 and record 4 moves to 3, and the count drops
// to 3. An i below 1 does nothing, which keeps record 0 out of reach.
void DeleteSeriesAt(int i) {
    if (g_seriesCount <= 0 || i < 1) return;
    // Also told when the last one goes: a kept copy may still name it.
    if (g_renumberKeptUnitSeriesHook) g_renumberKeptUnitSeriesHook(std::min(i, g_seriesCount), g_seriesCount);
    // Nothing lies above the last record, so lowering the count is enough; its contents stay in
    // the array beyond the live range.
    if (i >= g_seriesCount) {
        --g_seriesCount;
        return;
    }
    // The pictures move with their series too (the panel and the board draw a unit's series
    // picture by its index); the deleted series' pictures go to the vacated record, whose next
    // loading releases them.
    struct Pictures {
        BitmapObject photo, icon;
        int photoWidth, photoHeight, iconWidth, iconHeight;
    };
    auto takePictures = [](const Series& s) {
        return Pictures{s.photo, s.icon, s.photoWidth, s.photoHeight, s.iconWidth, s.iconHeight};
    };
    auto givePictures = [](Series& s, const Pictures& p) {
        s.photo = p.photo;
        s.icon = p.icon;
        s.photoWidth = p.photoWidth;
        s.photoHeight = p.photoHeight;
        s.iconWidth = p.iconWidth;
        s.iconHeight = p.iconHeight;
    };
    // Saved before the loop, because the first step overwrites the photo and icon handles of
    // record i and they would be lost.
    const Pictures deleted = takePictures(g_series[i]);
    for (int j = i; j < g_seriesCount; ++j) {
        // Going upward matters: a unit set to j is not looked for again, as the next step searches
        // for j + 2. In descending order a unit could be moved down more than once.
        for (int u = 1; IsUnitIndex(u); ++u)
            if (g_units[u].series == j + 1) g_units[u].series = j;
        for (int v = 1; v <= g_velocityCount && v < kVelocitySlots; ++v)
            if (g_velocities[v].measuringSeries == j + 1) g_velocities[v].measuringSeries = j;
        // The tables move with their series instead of being copied: the trains borrow them
        // (RecalcTrainPerformance), and a copy would leave the trains of every moved series
        // pointing at freed arrays.
        Series& dst = g_series[j];
        Series& src = g_series[j + 1];
        // In the first step this frees the deleted series' tables; in later steps dst was emptied
        // as the src of the step before.
        FreeSeriesTables(&dst);
        SeriesPair* accel = src.accelerationTable;
        SeriesPair* curve = src.curveLimitTable;
        // With the pointers null on both sides, CopySeries finds no table to copy or release and
        // transfers just the plain fields, the counts among them.
        src.accelerationTable = src.curveLimitTable = nullptr;
        CopySeries(&dst, &src);
        dst.accelerationTable = accel;
        dst.curveLimitTable = curve;
        givePictures(dst, takePictures(src));
    }
    givePictures(g_series[g_seriesCount], deleted);
    // The vacated record holds no tables any more; its counts go as well.
    FreeSeriesTables(&g_series[g_seriesCount]);
    // Done before the count drops, while g_seriesCount still indexes the vacated record.
    g_series[g_seriesCount].accelerationCount = g_series[g_seriesCount].curveLimitCount = 0;
    --g_seriesCount;
}

// Stricter than SeriesRunningEquals: door width and maximum load rate must agree too. Like that
// one, it depends on the map setting for characteristics.
int SeriesSpecEquals(const Series* a, const Series* b) {
    return a->doorWidth == b->doorWidth && a->maxLoadRate == b->maxLoadRate && SameRunning(a, b);
}

int SeriesRunningEquals(const Series* a, const Series* b) { return SameRunning(a, b); }

// Compares descriptive data and file time, but not the characteristic values, the tables, or the
// picture and sound names.
int SeriesIdentical(const Series* a, const Series* b) {
    // The fields are gathered into arrays so that one memcmp covers them without padding or
    // unrelated members; ia and ib must list them in the same order.
    const int ia[] = {a->cars, a->length, a->doorCount, a->doorWidth, a->capacity, a->maxLoadRate,
                      a->maxSpeed, a->gauge, a->acceleration, a->atcBrake, a->emergencyBrake,
                      a->runningSoundSpeed};
    const int ib[] = {b->cars, b->length, b->doorCount, b->doorWidth, b->capacity, b->maxLoadRate,
                      b->maxSpeed, b->gauge, b->acceleration, b->atcBrake, b->emergencyBrake,
                      b->runningSoundSpeed};
    if (std::memcmp(ia, ib, sizeof ia) != 0) return 0;
    if (std::memcmp(a->electrification, b->electrification, sizeof a->electrification) != 0 ||
        std::memcmp(a->turnaroundTime, b->turnaroundTime, sizeof a->turnaroundTime) != 0 ||
        std::memcmp(a->couplingTime, b->couplingTime, sizeof a->couplingTime) != 0 ||
        std::memcmp(a->splittingTime, b->splittingTime, sizeof a->splittingTime) != 0 ||
        std::memcmp(a->serviceBrake, b->serviceBrake, sizeof a->serviceBrake) != 0 ||
        std::memcmp(a->fileTime, b->fileTime, sizeof a->fileTime) != 0)
        return 0;
    return std::strcmp(a->shortName, b->shortName) == 0 && std::strcmp(a->name, b->name) == 0;
}

int ReadAccelerationTable(Series* s, const char* path, void* owner) {
    return ReadPairTable(s->accelerationTable, &s->accelerationCount, path, owner, true);
}

int ReadCurveLimitTable(Series* s, const char* path, void* owner) {
    return ReadPairTable(s->curveLimitTable, &s->curveLimitCount, path, owner, false);
}

// Overwrites the fields it reads and leaves others, such as keepCount, useCount and the loaded
// pictures, as they were. A failed table read does not change the result: the series is then
// loaded without that table and 1 is returned.
int ReadSeriesInfoFile(Series* s, const char* path, void* owner) {
    if (!path || !plat::IsFile(path)) return 0;
    auto readInt = [&](const char* key, int dflt) {
        return plat::GetPrivateProfileInt(kInfoSection, key, dflt, path);
    };
    auto readText = [&](const char* key, char* out, unsigned size) {
        plat::GetPrivateProfileString(kInfoSection, key, "", out, size, path);
    };
    s->cars = readInt("両数", 0);
    s->length = readInt("編成長", 0);
    s->doorCount = readInt("ドア総数", 0);
    s->doorWidth = readInt("ドア幅", 0);
    s->capacity = readInt("定員", 0);
    s->maxLoadRate = readInt("最大乗車率", 0);
    s->maxSpeed = readInt("最高速度", 0);
    // The order fixes the meaning of each index of electrification and must match the list in the
    // header.
    const char* supplies[6] = {"NONELEC", "DC600V", "DC750V", "DC1500V", "AC20000V", "AC25000V"};
    for (int k = 0; k < 6; ++k) s->electrification[k] = readInt(supplies[k], 0);
    s->gauge = readInt("軌間", 0);
    s->turnaroundTime[0] = readInt("折返し時間最小値", 30);
    s->turnaroundTime[1] = readInt("折返し時間中間値", 60);
    s->turnaroundTime[2] = readInt("折返し時間最大値", 75);
    s->couplingTime[0] = readInt("併合時間最小値", 40);
    s->couplingTime[1] = readInt("併合時間中間値", 60);
    s->couplingTime[2] = readInt("併合時間最大値", 80);
    s->splittingTime[0] = readInt("分割時間最小値", 40);
    s->splittingTime[1] = readInt("分割時間中間値", 60);
    s->splittingTime[2] = readInt("分割時間最大値", 80);
    // The file holds hundredths: 250 means 2.5 km/h/s and is stored as 250 * 1024 / 100 = 2560.
    // The product is formed in 64 bits, so a large value in the file does not overflow before the
    // division.
    s->acceleration = PerHundredTo1024(readInt("加速度", 0));
    s->serviceBrake[0] = PerHundredTo1024(readInt("常用ブレーキ１段", 0));
    s->serviceBrake[1] = PerHundredTo1024(readInt("常用ブレーキ２段", 0));
    s->serviceBrake[2] = PerHundredTo1024(readInt("常用ブレーキ３段", 0));
    s->atcBrake = PerHundredTo1024(readInt("ＡＴＣブレーキ", 0));
    s->emergencyBrake = PerHundredTo1024(readInt("非常ブレーキ", 0));
    s->useCharacteristic = readInt("走行特性", 0);
    s->trainMass = readInt("列車質量", 0);
    s->motorCount = readInt("モータ個数", 0);
    s->inertiaFactor = ReadIniDouble(kInfoSection, "慣性係数", 0.09, path);
    s->resistanceA = ReadIniDouble(kInfoSection, "走行抵抗係数Ａ", 1.32, path);
    s->resistanceB = ReadIniDouble(kInfoSection, "走行抵抗係数Ｂ", 0.0164, path);
    s->resistanceC = ReadIniDouble(kInfoSection, "走行抵抗係数Ｃ", 0.028, path);
    s->resistanceD = ReadIniDouble(kInfoSection, "走行抵抗係数Ｄ", 0.0078, path);
    s->curveResistance = ReadIniDouble(kInfoSection, "曲線抵抗係数", 800, path);
    s->runningSoundSpeed = readInt("走行音速度", 90);
    readText("形式名", s->name, sizeof s->name);
    readText("略記", s->shortName, sizeof s->shortName);
    readText("画像", s->image, sizeof s->image);
    readText("画像16", s->image16, sizeof s->image16);
    readText("ドア開", s->doorOpenSound, sizeof s->doorOpenSound);
    readText("ドア閉", s->doorCloseSound, sizeof s->doorCloseSound);
    readText("ＡＴＣ", s->atcSound, sizeof s->atcSound);
    readText("ポイント", s->pointSound, sizeof s->pointSound);
    readText("走行音", s->runningSound, sizeof s->runningSound);
    readText("ＢＶＥ", s->bveSound, sizeof s->bveSound);
    // Set from the constant, not read from the file.
    s->dataVersion = kSeriesDataVersion;
    plat::LocalTime t{};
    plat::GetLastWriteTime(path, &t);
    const int parts[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    std::memcpy(s->fileTime, parts, sizeof parts);
    // Comes after the plain fields because it sets the table pointers and counts together; a key
    // that is absent leaves no table and a count of 0.
    ReadNamedTable(path, "加速度テーブル", kFolderAcceleration, s, true, owner);
    ReadNamedTable(path, "曲線制限テーブル", kFolderCurveLimit, s, false, owner);
    return 1;
}

// Returns the index of the first loaded series the file describes. 0 can mean no match because the
// search starts at record 1.
int MatchSeriesFile(const char* path, int checkTime) {
    FileIdentity id;
    ReadIdentity(path, &id);
    for (int i = 1; IsSeriesIndex(i); ++i) {
        const Series& s = g_series[i];
        if (!Identifies(id, s, checkTime)) continue;
        // Names and car count do not show a changed table, so for a series that uses its
        // characteristics the tables named in the file are read and compared as well.
        if (s.useCharacteristic) {
            // A temporary record owns the tables read for the comparison, and its destructor frees
            // them on every way out of this block, including the continue.
            Series tables;
            ReadNamedTable(path, "加速度テーブル", kFolderAcceleration, &tables, true, nullptr);
            ReadNamedTable(path, "曲線制限テーブル", kFolderCurveLimit, &tables, false, nullptr);
            if (!PairTablesEqual(s.accelerationTable, tables.accelerationTable) ||
                !PairTablesEqual(s.curveLimitTable, tables.curveLimitTable))
                continue;
        }
        return i;
    }
    return 0;
}

// The reverse of MatchSeriesFile: finds the file of a loaded series. It goes by identity alone and
// does not compare tables; the first matching file ends the search.
int ScanSeriesFolder(int i, char* outPath, int checkTime, int outSize) {
    if (!IsSeriesIndex(i) || !outPath || outSize <= 0) return 0;
    const std::string folder = g_folderTable[kFolderDataSeries];
    if (folder.empty()) return 0;
    // Folder and pattern are joined directly, so the folder text has to end with its separator
    // already; the path below relies on the same.
    for (const plat::FileEntry& e : plat::FindFiles((folder + "*.*").c_str())) {
        if (e.isFolder) continue;
        const std::string path = folder + e.name;
        FileIdentity id;
        ReadIdentity(path.c_str(), &id);
        if (!Identifies(id, g_series[i], checkTime)) continue;
        // A cut path would name another file: a path that does not fit is no result.
        if (path.size() >= static_cast<std::size_t>(outSize)) return 0;
        std::memcpy(outPath, path.c_str(), path.size() + 1);
        return 1;
    }
    return 0;
}

// Tells whether a train, lengthened by a series if one is given, has room when standing at the
// rail's stop position. It walks back along prevRail until the length is used up (1), or the track
// ends or meets a point (0). An invalid train or series index adds no length.
int CheckConsistFitsTrack(int train, int rail, int series) {
    // Lengths from a file may hold any int: the sum must not wrap round to one that fits.
    int64_t need = 0;
    if (IsTrainIndex(train))
        need = g_trains[train].consistLength;
    if (series >= 1 && series < kSeriesMax) need += g_series[series].length;
    const Rail* r = RailAt(rail);
    if (!r) return 0;
    int stop = r->stopPosition;
    // A stop position of 0 is taken as not set, and the twin rail's is used instead if there is
    // one. If that is 0 too, the whole length must fit on the rails behind.
    if (stop == 0)
        if (const Rail* twin = RailAt(r->twinRail)) stop = twin->stopPosition;
    // What is left to place behind this rail. With 200 needed and a stop position of 50, 150
    // remain; previous rails of 100 and 60 bring that to 50 and then -10, so the consist fits.
    int64_t rem = need - stop;
    if (rem < 1) return 1;
    // A loop of rails without length would never use up rem: one pass over the table at most.
    for (int steps = 0; steps < g_railCount; ++steps) {
        r = RailAt(r->prevRail);
        if (!r) return 0;
        // Tested before the rail's length is taken off, so a rail with a point gives no room even
        // if it is long enough. The starting rail itself is not tested.
        if (IsPRailIndex(r->pRail) && g_pRails[r->pRail].point != 0)
            return 0;
        rem -= r->length;
        if (rem < 1) return 1;
    }
    return 0;
}
