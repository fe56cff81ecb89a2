// The description of a line (stations, services) and what the layout makes of it, shared by the
// layout, the running times and the timetable.
#pragma once

#include <string>
#include <vector>

#include "sampleline.h"

namespace sampleline {

enum class StationKind {
    TerminusLeft,   // the city terminus: stub platforms, the line leaves to the right
    Simple,         // two side platforms, no points
    Passing,        // two island platforms: main and loop tracks in each direction
    TerminusRight,  // the outer terminus, with the depot beyond it
};

struct StationDef {
    const char* name[2];    // Japanese, English
    const char* shortName[2];
    const char* letter[2];
    int chainage;           // metres from the city terminus' buffer stops to the platforms' start
    StationKind kind;
    int scale;              // 1 unstaffed, 2 staffed, 3 main station
    bool rapidStop;
    bool crossover;         // Passing: a crossover on the left for trains turning back
    int platforms;          // termini: platform tracks
};

struct Stretch {  // a speed limit or gradient on the line between two chainages
    int from, to;
    int speedLimit;  // 0 = none
    int gradient;    // per mille, rising towards the outer terminus
    int curveRadius;
};

struct ServiceDef {
    // Departures from both termini, seconds. Locals run every offPeak seconds from first to last,
    // every peak seconds inside the peak windows; rapids follow a local by rapidLag seconds while
    // rapids run.
    int firstLocal, lastLocal;
    int firstLocalDown = 0;  // the first local from the city terminus, when later than firstLocal
    int lastLocalUp = 0;     // the last local to the city terminus, when earlier than lastLocal
    int firstRapid, lastRapid;
    int firstRapidDown = 0;  // the first rapid from the city terminus, when later than firstRapid
    int lastRapidUp = 0;     // the last rapid to the city terminus, when earlier than lastRapid
    int offPeak, peak;
    int rapidLag;
    // Peak windows per origin (down trains leave the city terminus, up trains the outer one).
    std::vector<std::pair<int, int>> peaksDown, peaksUp;
    int turnaround;  // minimum seconds from arrival to departure at a terminus
    int idleToDepot; // a set waiting longer than this at the outer terminus goes to the depot
};

struct LineDef {
    std::vector<StationDef> stations;
    StationDef depot;  // names only
    int depotTracks;
    std::vector<Stretch> stretches;
    ServiceDef service;
    int maxBlock;  // longest block section, metres
    int circuits = 1;  // track circuits (rails) per block section; the signals stand at the block ends
    // Further lines of the same track and service, one under the other on the panel: their
    // stations (names; the rest as in `stations`) and their depot's names.
    struct Copy {
        std::vector<StationDef> stations;
        StationDef depot;
        ServiceDef service;
    };
    std::vector<Copy> copies;
    int rowHeight = 240;
    const char* mapName[2];
    const char* title[2];
    const char* comment[2];
    int mapCode;
    int startTime;
    bool benchmark;
};

// Where the trains of each kind stop at a station, per direction (1 up, 2 down): the rail of
// the platform they use. Termini list all their platform rails.
struct StationRails {
    int localRail[3] = {0, 0, 0};
    int rapidRail[3] = {0, 0, 0};
    std::vector<int> arrive;  // termini and depot: rails trains arrive on, per track
    std::vector<int> depart;  // rails trains leave from, same order
};

// One line of the map: its stations are targets first .. first + stations - 1, its depot the
// target after them.
struct LineLayout {
    int first = 0;
    int stations = 0;
    int depot = 0;
};

struct Layout {
    std::vector<LineLayout> lines;
    std::vector<StationRails> rails;  // indexed by target
};

// Builds the map of the line into the tables (rails, points, targets, stations, drawing, levers,
// details). "" or the problem.
std::string BuildLayout(const LineDef& line, int language, Layout* layout);

// Running times of one series on a run of rails.
struct Performance {
    double acceleration;  // m/s^2
    double braking;       // m/s^2
    double maxSpeed;      // m/s
};
// Seconds from a standing start at the stop position of rails[0] to the stop at the last rail's
// stop position; entries[i] is when the head enters rails[i] (entries[0] = 0).
double RunTime(const std::vector<int>& rails, const Performance& p, std::vector<double>* entries);

// Builds the velocity types, stop times, train types, diagrams, units and trains.
std::string BuildTimetable(const LineDef& line, const Layout& layout, int language, Summary* summary);

}  // namespace sampleline
