// Builds a consistent double-track line directly in the record tables, for benchmarks and tests
// of the data alone: stations with one platform rail per direction, the rails between them,
// targets, train types, one velocity type and diagrams alternating between the two directions.
// Any number of stations and dias, so that reading, writing, packing, snapshots, route searches
// and the timetable's checks can be measured and tested on tables of any size.
//
// These lines do not run: they have no signal sets, points, levers, units or trainsets, and their
// dias are not chained. A simulated day of a larger line is the benchmark line of tools/sampleline
// with more copies of its track (velmora_sampleline --copies N, bench/scaled_line_bench.cpp).
//
// Rails (k = 1..stations): 4k-3 platform of direction 1, 4k-2 platform of direction 2 (one PRail),
// 4k-1 and 4k the line from station k to k+1 (one PRail; none after the last station).
// Direction 1 runs from station 1 to the last, direction 2 back.
#pragma once

namespace linegen {

struct LinePlan {
    int stations = 20;
    int dias = 3000;
    int firstDeparture = 5 * 3600;  // seconds, first train of each direction
    int lastDeparture = 24 * 3600;  // the last train of each direction leaves by then
    int runTime = 150;              // seconds between neighbouring stations (local)
    int dwell = 30;                 // seconds at each intermediate stop
    int rapidEvery = 4;             // every n-th train of a direction is rapid; 0 = none
    int rapidRunTime = 120;         // rapid: seconds between stations, passes every even station
};

// Frees whatever the tables hold and fills them with the line. Diagram i (1-based) runs in
// direction 1 when i is odd; trains of one direction leave at even intervals.
void BuildLine(const LinePlan& plan);
// Frees every table BuildLine filled and resets their counts.
void FreeLine();

int PlatformRail(int station, int direction);
int LineRail(int station, int direction);  // from station k towards k+1 (direction 1) or back

}  // namespace linegen
