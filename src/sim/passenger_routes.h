// Passenger routes: which trains the waiting and riding passengers take to their destinations.
//
// NOT BUILT YET: only the searches the simulation control, the state changes and the train step
// start are here, and they search nothing (no passenger exists to route yet).
#pragma once

class ViewManager;

void SearchCurrentPassengerRoutes(ViewManager* vm);
void SearchInitialPassengerRoutes();
void RunAverageTravelTimeCalculation();
void ComputeAverageTravelTimes();
void ConventionalRoutesNow();
void ConventionalRoutesFrom(int station);
// The search made when a train starts boarding or sounds its bell at a station: the train's
// group route tables in the route-search model, ConventionalRoutesFrom in the conventional one.
void SearchStopPassengerRoutes(int train, int station);
