// Vehicle series (形式) with their acceleration and curve-limit tables, the series information
// files they are read from, and the fixed arrays of series and signal images.
#pragma once

#include "model/record_table.h"

// One pair of a table; a table ends with {0, 0}, a null table pointer means no table.
struct SeriesPair {
    int x;
    int y;
};

// A loaded picture. The window layer loads and releases it; the core only carries it.
struct BitmapObject {
    void* handle = nullptr;
};

constexpr int kSeriesMax = 128;  // records 1..127 hold series
constexpr int kSignalImageMax = 100;
constexpr int kSeriesDataVersion = 1230;

// Records live in the fixed array g_series; they own their two tables, so a record is copied
// only with CopySeries (a plain copy would share the tables).
struct Series {
    Series();
    ~Series();
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;

    int dataVersion;
    int cars;
    int length;
    int doorCount;
    int doorWidth;
    int capacity;
    int maxLoadRate;
    int maxSpeed;
    int electrification[6];  // NONELEC, DC600V, DC750V, DC1500V, AC20000V, AC25000V
    int gauge;
    int turnaroundTime[3];  // minimum, middle, maximum seconds
    int couplingTime[3];
    int splittingTime[3];
    int acceleration;     // km/h/s x 1024
    int serviceBrake[3];  // km/h/s x 1024
    int atcBrake;
    int emergencyBrake;
    int useCharacteristic;
    int accelerationCount;
    int curveLimitCount;
    int trainMass;
    int motorCount;
    double inertiaFactor;
    double resistanceA;
    double resistanceB;
    double resistanceC;
    double resistanceD;
    double curveResistance;
    int keepCount;
    int fileTime[6];  // year, month, day, hour, minute, second
    int runningSoundSpeed;
    char shortName[21];
    char name[256];
    char image[256];
    char image16[256];
    char doorOpenSound[256];
    char doorCloseSound[256];
    char atcSound[256];
    char pointSound[256];
    char runningSound[256];
    char bveSound[256];
    int useCount;
    char imagePath[256];
    char image16Path[256];
    void* motorTables[4];  // not series data: record 0 carries the train-sound motor tables here
    BitmapObject photo;
    BitmapObject icon;
    int photoWidth;
    int photoHeight;
    int iconWidth;
    int iconHeight;
    SeriesPair* accelerationTable;  // owned: x speed bound km/h x 1024, y acceleration
    SeriesPair* curveLimitTable;    // owned: x radius bound in metres, y speed limit km/h
};

struct SignalImage {
    char name[21];
    char file[256];
    char path[256];
    int width;
    int height;
    BitmapObject bitmap;
};

extern Series g_series[kSeriesMax];
extern int g_seriesCount;
inline bool IsSeriesIndex(int s) { return model::IsLiveArrayIndex(g_series, g_seriesCount, s); }
extern SignalImage g_signalImages[kSignalImageMax];

// Every field empty or 0; releases the record's tables. The four pointer words and the bitmaps
// are left alone.
void InitSeries(Series* s);
void FreeSeriesTables(Series* s);

void CopySeries(Series* dst, const Series* src);
void CopyAccelerationTable(Series* dst, const Series* src);
void CopyCurveLimitTable(Series* dst, const Series* src);
// Pairs up to and including the closing pair; 0 for no table.
int PairTableLength(const SeriesPair* t);
int PairTablesEqual(const SeriesPair* a, const SeriesPair* b);
// Removes series i: later series move down one place with their tables and pictures, and the
// units and velocity types that name them follow.
void DeleteSeriesAt(int i);
// Series.useCount of every series from the units that name it (series 0 .. kSeriesMax - 1).
void CountUnitsPerSeries();
// Unit tables kept beside the live one (the initial state of a started run) name series too;
// DeleteSeriesAt renumbers them through this hook, also when the last series goes: every series
// r with deleted < r <= last becomes r - 1. Null = nothing to do.
extern void (*g_renumberKeptUnitSeriesHook)(int deleted, int last);

int SeriesSpecEquals(const Series* a, const Series* b);
int SeriesRunningEquals(const Series* a, const Series* b);
int SeriesIdentical(const Series* a, const Series* b);

// Table files: one "x,y" pair per complete line. 1 on success: the series' table is replaced
// (the old one is released), ends with the closing pair and the count is the number of pairs
// read. A file without a complete line, or one that cannot be opened, gives 0 with count 0 and
// the table pointer as it was. With an owner window open and close failures are shown in a
// message box.
int ReadAccelerationTable(Series* s, const char* path, void* owner);
int ReadCurveLimitTable(Series* s, const char* path, void* owner);

// Fills s from the section 形式情報 of a series information file, with the defaults of missing
// keys, the brake and acceleration values in km/h/s x 1024, data version and file time; the
// tables named in the file are read from the Acceleration and CurveLimit folders. 0 (s
// untouched) when the file does not exist.
int ReadSeriesInfoFile(Series* s, const char* path, void* owner);

int MatchSeriesFile(const char* path, int checkTime);
// outPath receives the path (outSize bytes, 256 in the callers); a path that does not fit
// gives 0.
int ScanSeriesFolder(int i, char* outPath, int checkTime, int outSize = 256);
int CheckConsistFitsTrack(int train, int rail, int series);
