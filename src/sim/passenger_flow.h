// Passenger flow: new passengers at the stations every simulated second, and alighting, boarding
// and changing trains at the stops, which give the trains their load factors.
//
// The demand comes from up to three sources (the header keys SPGraph, SPHour, SPTrain); the
// demand list is read through a per-pair index with a cursor, the trains departing a station
// through the timetable index (sim/passenger_index.h). Products of times, rates and shares are
// taken in 64 bits and truncated toward zero as the 32-bit ones would be where they fit.
#pragma once

#include <cstdint>

struct Train;

// Sums of the stations' hourly and per-train passenger figures, taken at the first start (each
// figure is any int a file gave: 64 bits).
extern std::int64_t g_hourFigureTotal;
extern std::int64_t g_trainFigureTotal;

// Run totals since the last reset: passengers boarded, and passenger-seconds spent waiting or
// riding (summed each simulated second), for the run summaries.
struct PassengerCounts {
    long long boarded = 0;
    long long passengerSeconds = 0;
};
extern PassengerCounts g_passengerCounts;
void ResetPassengerCounts();

// Passengers a day from every other station, to it, and both (the demand list with shares).
int PassengerDemandFrom(int station);
int PassengerDemandTo(int station);
int PassengerDemandAt(int station);

// Passengers a -> b appearing at time t: route-search model for group g, conventional model.
// Either may first refresh a's planned routes when the planned first train has left.
int PassengerArrivalsRouted(int a, int b, int t, int g);
int PassengerArrivalsConventional(int a, int b, int t);

// Phase 5 of the simulated second: new waiting passengers.
void PassengerTick();
// Inside a quiet stretch the tick keeps per station the earliest boarding of its planned first
// legs, until the planned searches write them again, and asks a pair whether its planned first
// train has left only once that time has come. With the check on, it also takes the earliest
// boarding afresh wherever it would trust the kept one, goes by that, and counts the differences.
void CheckKeptPlannedLegs(bool on);
unsigned long long KeptPlannedLegMisses();
// The exchange at a stop looks only where a destination can take part: in the conventional
// model, boarding at the destinations the station's live routes can name a train for
// (LiveRouteSpan), changing at those where the train's riders may be (kept from its last
// exchanges inside a quiet stretch, until some other writer moves riders: g_riderCountWrites).
// With the check on, it also looks at every other destination, goes by what it finds there, and
// counts the exchanges at which the kept span left out one that takes part.
// Turning it on or off resets the counts.
void CheckKeptExchangeSpans(bool on);
struct ExchangeSpanCheck {
    unsigned long long checked = 0;  // looks at the destinations a kept span left out
    unsigned long long misses = 0;
};
ExchangeSpanCheck ExchangeSpanCheckCounts();
// One second of alighting, boarding and changing of the train at its stop; 1 when that is
// complete for now, else 0.
int ExchangePassengers(int train);
// The train's load factor (percent of its capacity) from the passengers aboard.
void UpdateLoadPercent(Train& t);
