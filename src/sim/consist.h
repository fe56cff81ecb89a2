// Consist figures of the trains from the series of their units, the series bookkeeping (use
// counts, merging identical series) and the electrification test made before a departure.
#pragma once

struct DEvent;

// Smallest ATC brake of all trains (fine km/h/s); BrakeRate of maps before SignalVersion 1042.
// Kept when there are no trains.
extern int g_defaultBrakeRate;

// Every train's consist fields (cars, length, doors, capacity, load, speed, electrification,
// times, brakes, running data, tables) from its unit chain, and g_defaultBrakeRate. The chain is
// normalised first (a swapped first unit is put right, firstUnit = the chain's head).
void RecalcTrainPerformance();

// Recounts Series.useCount from the units, then deletes every series neither owned (keepCount)
// nor used; later series move down and references follow.
void CountSeriesUse();

// Merges series b into a: units and velocity types of b go to a, owned counts add, b is deleted.
void MergeSeries(int a, int b);
// Merges every pair of identical series (SeriesIdentical).
void MergeDuplicateSeries();

// 1 when the train's units accept the electrification on its way from event e to its next stop
// (MapSetting ElectriType 1: by the events' rails; 2: along the track, following the timetable
// at points; otherwise always 1).
int CanEnterRail(int train, const DEvent* e);
