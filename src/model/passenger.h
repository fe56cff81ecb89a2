// The passenger demand list: per ordered station pair, points (time, passengers per hour) of a
// curve over the day, and the per-mille destination shares rebuilt from it after every change.
#pragma once

struct Passenger {
    int fromStation;  // 0 ends the list
    int toStation;    // 0 = towards every destination without a pair of its own
    int time;         // seconds, 0 .. 100800
    int count;        // passengers per hour at that time
};

constexpr int kPassengerDayEnd = 100800;  // 28:00

// g_passengerDemandCount entries and a terminator (fromStation 0). Never null after
// ResetPassengerDemands.
extern Passenger* g_passengerDemands;
extern int g_passengerDemandCount;
// Points copied from one pair, with a terminator; null until something was copied.
extern Passenger* g_passengerDemandClipboard;

// Empty list (count 0, one terminator); the clipboard is kept.
void ResetPassengerDemands();
// Releases the list and the clipboard.
void FreePassengerDemands();

// Rebuilds the array with the entry inserted before pos (0..count) or, without an entry, with the
// entry at pos (0..count-1) removed. A pos outside those ranges changes nothing.
void ReplacePassengerEntryAt(int pos, const Passenger* entry);
void InsertPassengerEntryAt(int pos, const Passenger& entry);
void RemovePassengerEntryAt(int pos);
void AppendPassengerEntry(const Passenger& entry);

// Index of the entry with these three values, -1 when none.
int FindPassengerEntry(int from, int to, int time);
// Index of the first entry of the pair later than time; -1 when an entry at exactly this time
// comes first or no later entry exists.
int FindPassengerInsertPoint(int from, int to, int time);

void SetPassengerDemand(int from, int to, int time, int count);
void RemovePassengerDemand(int from, int to, int time);
void ScalePassengerDemand(int from, int to, double factor);
// Scales the pair until its day total (with the fallback to the from-station's general demand)
// is total, at most 10 rounds. Only the pair's own points are scaled: a pair with no demand of its
// own follows the general curve and is left as it is.
void SetPassengerDemandTotal(int from, int to, int total);
// 1 when the pair's points went to the clipboard, 0 when the pair has none.
int CopyPassengerDemand(int from, int to);
// Replaces the pair's points by the clipboard's. 0 (nothing changed) when nothing was copied yet.
int PastePassengerDemand(int from, int to);

// Passengers a -> b over the day: the trapezoid integral of the pair's curve / 3600. Without a
// curve of its own (no point with a non-zero count), with useShare the from-station's general
// curve (a -> 0) times b's share / 1000, else 0. 0 when a == b.
int PassengerDemandBetween(int a, int b, int useShare);

// Recomputes every station's destination shares (Station.share, per mille).
void RebuildPassengerShares();
