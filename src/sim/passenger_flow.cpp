#include "sim/passenger_flow.h"

int g_hourFigureTotal = 0;
int g_trainFigureTotal = 0;

// Not built yet.
void PassengerTick() {}
int ExchangePassengers(int) { return 1; }
