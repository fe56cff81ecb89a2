/*
 * Keeps the demand list as one flat array closed by an entry with fromStation 0, and derives day
 * totals and destination shares from it. Insertions, removals and pastes work on a vector copy
 * that Install turns into a new array, so pointers into the old list do not survive them. The Set,
 * Remove, Scale, Copy and Paste functions finish with RebuildPassengerShares, while the
 * entry-level functions do not and leave that to their caller. PassengerDemandBetween reads both
 * the list and the stored shares, so its fallback is current only after a rebuild.
 */
#include "model/passenger.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "model/station.h"

Passenger* g_passengerDemands = nullptr;
int g_passengerDemandCount = 0;
Passenger* g_passengerDemandClipboard = nullptr;

namespace {

int ClampInt(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool Matches(const Passenger& p, int from, int to) { return p.fromStation == from && p.toStation == to; }

// Installs a new array of `count` entries plus a terminator.
void Install(std::vector<Passenger>& entries) {
    // The new array is complete before the old one is released. The count excludes the terminator,
    // so even an empty list owns one element.
    auto* fresh = new Passenger[entries.size() + 1];
    for (std::size_t i = 0; i < entries.size(); ++i) fresh[i] = entries[i];
    fresh[entries.size()] = Passenger{0, 0, 0, 0};
    delete[] g_passengerDemands;
    g_passengerDemands = fresh;
    g_passengerDemandCount = static_cast<int>(entries.size());
}

std::vector<Passenger> Entries() {
    std::vector<Passenger> v;
    if (!g_passengerDemands) return v;
    v.assign(g_passengerDemands, g_passengerDemands + g_passengerDemandCount);
    return v;
}

// The trapezoid day integral of one pair's points, in list order, from (0, 0).
struct Integral {
    int64_t sum = 0;
    int prevTime = 0;
    int64_t prevCount = 0;
    bool nonZero = false;
    void Add(int time, int count) {
        // Twice the mean rate times the seconds, halved, then divided by 3600 for passengers. From
        // (0, 0) to (3600, 100) this adds 180000 / 3600 = 50, and on to (7200, 100) another 100.
        // Each segment drops its own fraction, so the same curve split at more points can total
        // slightly less.
        int64_t step = (prevCount + count) * (static_cast<int64_t>(time) - prevTime) / 2;
        sum += step / 3600;
        prevTime = time;
        prevCount = count;
        // Tells a curve that has demand from one whose points are all 0, which counts as no curve
        // at all.
        if (count != 0) nonZero = true;
    }
};

Integral PairIntegral(int from, int to) {
    Integral in;
    if (!g_passengerDemands) return in;
    for (int i = 0; i < g_passengerDemandCount; ++i) {
        const Passenger& p = g_passengerDemands[i];
        if (Matches(p, from, to)) in.Add(p.time, p.count);
    }
    return in;
}

int StationShare(int a, int b) {
    if (!IsStationIndex(a) || !IsStationIndex(b)) return 0;
    const int* share = g_stations[a].share;
    return share ? share[b] : 0;
}

}  // namespace

void ResetPassengerDemands() {
    std::vector<Passenger> none;
    Install(none);
}

void FreePassengerDemands() {
    delete[] g_passengerDemands;
    g_passengerDemands = nullptr;
    g_passengerDemandCount = 0;
    delete[] g_passengerDemandClipboard;
    g_passengerDemandClipboard = nullptr;
}

void ReplacePassengerEntryAt(int pos, const Passenger* entry) {
    // The copy lets entry point into the live list: it is read before Install frees that array.
    std::vector<Passenger> v = Entries();
    int n = static_cast<int>(v.size());
    if (entry) {
        if (pos < 0 || pos > n) return;
        v.insert(v.begin() + pos, *entry);
    } else {
        if (pos < 0 || pos >= n) return;
        v.erase(v.begin() + pos);
    }
    Install(v);
}

void InsertPassengerEntryAt(int pos, const Passenger& entry) { ReplacePassengerEntryAt(pos, &entry); }

void RemovePassengerEntryAt(int pos) { ReplacePassengerEntryAt(pos, nullptr); }

void AppendPassengerEntry(const Passenger& entry) { ReplacePassengerEntryAt(g_passengerDemandCount, &entry); }

int FindPassengerEntry(int from, int to, int time) {
    if (!g_passengerDemands) return -1;
    for (int i = 0; i < g_passengerDemandCount; ++i) {
        const Passenger& p = g_passengerDemands[i];
        if (Matches(p, from, to) && p.time == time) return i;
    }
    return -1;
}

int FindPassengerInsertPoint(int from, int to, int time) {
    if (!g_passengerDemands) return -1;
    for (int i = 0; i < g_passengerDemandCount; ++i) {
        const Passenger& p = g_passengerDemands[i];
        if (!Matches(p, from, to)) continue;
        // Relies on the pair's points standing in ascending time; entries of other pairs may lie
        // between them.
        if (p.time == time) return -1;
        if (p.time > time) return i;
    }
    return -1;
}

// Overwrites a point at the same time, else inserts before the pair's next later point, else
// appends. A first point of 500 at 28800 for a new pair gives (0, 0), (28800, 500), (100800, 0).
void SetPassengerDemand(int from, int to, int time, int count) {
    int at = FindPassengerEntry(from, to, time);
    if (at >= 0) {
        g_passengerDemands[at].count = count;
    } else {
        int before = FindPassengerInsertPoint(from, to, time);
        if (before >= 0) {
            InsertPassengerEntryAt(before, Passenger{from, to, time, count});
        } else {
            // A pair that has points already (its 28:00 point removed) keeps its start: a second
            // 0:00 point after its last one would break the pair's time order. A new pair's point
            // at 0:00 is its start: a zero start beside it would be the point a later edit at
            // 0:00 finds, leaving the curve as it was.
            bool known = false;
            for (int i = 0; i < g_passengerDemandCount && !known; ++i) known = Matches(g_passengerDemands[i], from, to);
            if (!known && time != 0) AppendPassengerEntry(Passenger{from, to, 0, 0});
            AppendPassengerEntry(Passenger{from, to, time, count});
            AppendPassengerEntry(Passenger{from, to, kPassengerDayEnd, 0});
        }
    }
    RebuildPassengerShares();
}

void RemovePassengerDemand(int from, int to, int time) {
    int at = FindPassengerEntry(from, to, time);
    if (at < 0) return;
    RemovePassengerEntryAt(at);
    RebuildPassengerShares();
}

void ScalePassengerDemand(int from, int to, double factor) {
    if (g_passengerDemands) {
        for (int i = 0; i < g_passengerDemandCount; ++i) {
            Passenger& p = g_passengerDemands[i];
            if (!Matches(p, from, to)) continue;
            double scaled = p.count * factor;
            // The limits are tested first because converting a double outside the int range is
            // undefined.
            if (scaled >= static_cast<double>(INT_MAX)) p.count = INT_MAX;
            else if (scaled <= static_cast<double>(INT_MIN)) p.count = INT_MIN;
            else p.count = static_cast<int>(scaled);  // truncates toward zero
        }
    }
    RebuildPassengerShares();
}

void SetPassengerDemandTotal(int from, int to, int total) {
    // Only the pair's own points are scaled: a pair that follows the general curve keeps doing so
    // and nothing changes.
    int current = PassengerDemandBetween(from, to, 1);
    // Truncated counts and segments can make one scaling miss the total, so each round corrects by
    // the ratio still left. A current total of 0 ends the loop, as it cannot be a divisor.
    for (int round = 0; round < 10 && current != total && current != 0; ++round) {
        ScalePassengerDemand(from, to, static_cast<double>(total) / current);
        current = PassengerDemandBetween(from, to, 1);
    }
}

int CopyPassengerDemand(int from, int to) {
    std::vector<Passenger> pair;
    for (const Passenger& p : Entries())
        if (Matches(p, from, to)) pair.push_back(p);
    // A pair without points leaves the earlier clipboard in place.
    if (pair.empty()) return 0;
    auto* clip = new Passenger[pair.size() + 1];
    for (std::size_t i = 0; i < pair.size(); ++i) clip[i] = pair[i];
    clip[pair.size()] = Passenger{0, 0, 0, 0};
    delete[] g_passengerDemandClipboard;
    g_passengerDemandClipboard = clip;
    RebuildPassengerShares();
    return 1;
}

int PastePassengerDemand(int from, int to) {
    if (!g_passengerDemandClipboard) return 0;
    std::vector<Passenger> v;
    for (const Passenger& p : Entries())
        if (!Matches(p, from, to)) v.push_back(p);
    // The source pair's station numbers serve only to find the terminator; the points are stored
    // under the target pair, at the end of the list in their copied order.
    for (const Passenger* p = g_passengerDemandClipboard; p->fromStation != 0; ++p)
        v.push_back(Passenger{from, to, p->time, p->count});
    Install(v);
    RebuildPassengerShares();
    return 1;
}

// A curve of its own wins even when its sum truncates to 0. Otherwise a general total of 2000 with
// a share of 250 gives 2000 * 250 / 1000 = 500.
int PassengerDemandBetween(int a, int b, int useShare) {
    if (a == b) return 0;
    Integral own = PairIntegral(a, b);
    if (own.nonZero) return ClampInt(own.sum);
    if (!useShare) return 0;
    Integral general = PairIntegral(a, 0);
    return ClampInt(general.sum * StationShare(a, b) / 1000);
}

void RebuildPassengerShares() {
    int n = g_stationCount;
    if (!g_stations || n <= 0) return;
    // Stations count from 1, and column 0 holds the general curve. With n = 3 the pair (2, 3) lies
    // at 2 * 4 + 3 = 11.
    int width = n + 1;
    // Own integral of every pair (a, b), b = 0 for the general curve, in one pass over the list.
    std::vector<Integral> pairs(static_cast<std::size_t>(width) * width);
    if (g_passengerDemands) {
        for (int i = 0; i < g_passengerDemandCount; ++i) {
            const Passenger& p = g_passengerDemands[i];
            // Entries naming a station outside the table would index past the matrix.
            if (p.fromStation < 1 || p.fromStation > n || p.toStation < 0 || p.toStation > n) continue;
            pairs[static_cast<std::size_t>(p.fromStation) * width + p.toStation].Add(p.time, p.count);
        }
    }
    auto own = [&](int a, int b) -> int64_t {
        if (a == b) return 0;
        const Integral& in = pairs[static_cast<std::size_t>(a) * width + b];
        return in.nonZero ? in.sum : 0;
    };
    std::vector<int64_t> out(width, 0);
    for (int s = 1; s <= n; ++s) {
        // A station's weight as a destination is its own total outgoing demand, general curve
        // included.
        int64_t sum = own(s, 0);
        for (int t = 1; t <= n; ++t)
            if (t != s) sum += own(s, t);
        out[s] = sum;
    }
    NoteAllStationEntries(kStationCounts);
    for (int a = 1; a <= n; ++a) {
        int* share = g_stations[a].share;
        if (!share) continue;
        int64_t rest = 0;
        for (int t = 1; t <= n; ++t)
            if (t != a && own(a, t) == 0) rest += out[t];
        // Destinations with own demand get 1000; the others divide the general curve by weight. If
        // only stations 2 and 3 lack own demand and weigh 300 and 100, rest is 400 and they get
        // 750 and 250. The entry for a itself is written too, though it is not part of rest;
        // PassengerDemandBetween returns 0 for a == b before reading it. The array must hold n + 1
        // entries.
        for (int t = 1; t <= n; ++t) {
            if (own(a, t) != 0) share[t] = 1000;
            else share[t] = rest == 0 ? 1000 : ClampInt(out[t] * 1000 / rest);
        }
    }
}
