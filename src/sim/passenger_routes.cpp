#include "sim/passenger_routes.h"

// Not built yet.
void SearchCurrentPassengerRoutes(ViewManager*) {}
void SearchInitialPassengerRoutes() {}
void RunAverageTravelTimeCalculation() {}
void ComputeAverageTravelTimes() {}
void ConventionalRoutesNow() {}
void ConventionalRoutesFrom(int) {}
void SearchStopPassengerRoutes(int, int) {}
