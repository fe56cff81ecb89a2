// Passenger flow: new passengers at the stations every simulated second, and alighting and
// boarding of the trains at their stops.
//
// NOT BUILT YET: no passenger appears and nobody boards or alights, so a train's exchange is
// complete at once and its load stays what it is.
#pragma once

// Sums of the stations' hourly and per-train passenger figures, taken at the first start.
extern int g_hourFigureTotal;
extern int g_trainFigureTotal;

// Phase 5 of the simulated second: new waiting passengers. Nothing yet.
void PassengerTick();
// 1 when alighting and boarding are complete for now, else 0. Always 1 yet.
int ExchangePassengers(int train);
