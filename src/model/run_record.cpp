#include "model/run_record.h"

#include <algorithm>
#include <new>
#include <vector>

#include "model/diagram.h"
#include "model/operation.h"
#include "services/run_state.h"
#include "services/window_title.h"

LogEntry g_logEntries[kLogEntrySlots];
LogEntry* g_logWritePos = nullptr;

namespace {

unsigned long long g_runRecordChanges = 0;

// A slot of the table that holds a unit, not one left as initialised below a higher index.
bool HoldsUnit(const Unit& u) {
    return u.train != 0 || u.diagram != 0 || u.series != 0 || u.prevUnit != 0 || u.nextUnit != 0 || u.name[0] != '\0';
}

// A write pointer that does not point into the buffer (or at its end) cannot be trusted.
bool WriteInBuffer(const Unit& u) {
    return u.runBuffer && u.runWrite && u.runWrite >= u.runBuffer &&
           u.runWrite <= u.runBuffer + kRunBufferRecords;
}

void WriteUnitRecord(Unit& u, const RunRecord& r) {
    ++g_runRecordChanges;
    if (!u.runBuffer && !ResetUnitRunRecords(&u)) return;
    if (!WriteInBuffer(u) || u.runWrite == u.runBuffer + kRunBufferRecords) u.runWrite = u.runBuffer;
    *u.runWrite = r;
    if (++u.runWrite == u.runBuffer + kRunBufferRecords) u.runWrite = u.runBuffer;
}

LogEntry* NextLogSlot(LogEntry* p) { return p + 1 == g_logEntries + kLogEntrySlots ? g_logEntries : p + 1; }

void WriteLogEntry(const LogEntry& e) {
    if (!g_logWritePos || g_logWritePos < g_logEntries || g_logWritePos >= g_logEntries + kLogEntrySlots)
        g_logWritePos = g_logEntries;
    *g_logWritePos = e;
    g_logWritePos = NextLogSlot(g_logWritePos);
    g_logWritePos->unit = 0;
}

}  // namespace

unsigned long long RunRecordChanges() { return g_runRecordChanges; }

bool ResetUnitRunRecords(Unit* unit) {
    if (!unit) return false;
    ++g_runRecordChanges;
    delete[] unit->runBuffer;
    unit->runBuffer = new (std::nothrow) RunRecord[kRunBufferRecords]();
    unit->runWrite = unit->runBuffer;
    return unit->runBuffer != nullptr;
}

void InitRunRecords() {
    ++g_runRecordChanges;
    if (g_windowTitle) g_windowTitle->SetCaption("ログ初期化中");
    if (g_resetRunTotalsHook) g_resetRunTotalsHook();
    for (LogEntry& e : g_logEntries) e = LogEntry{};
    g_logWritePos = g_logEntries;
    // A ring is some 72 KB: a unit table grown to a high index by one row of a file holds
    // thousands of empty slots, which get none (a unit put there later gets its own on its first
    // record).
    const int last = g_units ? std::min(g_unitCount, g_unitCapacity - 1) : 0;
    std::vector<char> inUse(static_cast<std::size_t>(std::max(last, 0)) + 1, 0);
    for (int u = 1; u <= last; ++u) inUse[u] = HoldsUnit(g_units[u]);
    // The consists as RecordTrainEvent walks them; a damaged chain may loop.
    for (int t = 1; IsTrainIndex(t); ++t) {
        int u = g_trains[t].firstUnit;
        for (int steps = 0; u >= 1 && u <= last && steps < last; ++steps, u = g_units[u].nextUnit) inUse[u] = 1;
    }
    for (int u = 1; u <= last; ++u) {
        Unit& unit = g_units[u];
        if (inUse[u]) {
            ResetUnitRunRecords(&unit);
        } else {
            delete[] unit.runBuffer;
            unit.runBuffer = unit.runWrite = nullptr;
        }
    }
}

void RecordTrainEvent(Train* train, int how) {
    if (g_autoMeasuring || !train || !IsUnitIndex(train->firstUnit)) return;
    RunRecord r{};
    switch (how) {
    case kRecordArrivalAtDeparture:
        r.kind = kRunKindArrivalAtDeparture;
        r.scheduled = g_simTime;
        break;
    case kRecordOffTimetableDeparture:
        r.kind = DEV_DEPARTURE;
        r.scheduled = g_simTime;
        break;
    case kRecordOffTimetableArrival:
        r.kind = DEV_ARRIVAL;
        r.scheduled = g_simTime;
        break;
    default:
        if (!train->event) return;
        r.kind = train->event->kind;
        r.scheduled = train->event->time;
        break;
    }
    r.rail = train->headRail;
    r.load = train->loadPercent;
    r.actual = g_simTime;

    // The consist chain comes from data that may be damaged: a link out of the table ends it and
    // a unit met twice (a loop) is not written twice.
    std::vector<int> written;
    for (int u = train->firstUnit; IsUnitIndex(u); u = g_units[u].nextUnit) {
        bool seen = false;
        for (int w : written) seen = seen || w == u;
        if (seen) break;
        written.push_back(u);
        r.diagram = g_units[u].diagram;
        WriteUnitRecord(g_units[u], r);
    }

    const int first = train->firstUnit;
    WriteLogEntry(LogEntry{first, g_units[first].diagram, r.kind, r.rail, r.load, r.scheduled, r.actual});
}

int UnitRunRecords(const Unit& unit, const RunRecord** begin) {
    if (begin) *begin = nullptr;
    if (!WriteInBuffer(unit)) return 0;
    if (begin) *begin = unit.runBuffer;
    return static_cast<int>(unit.runWrite - unit.runBuffer);
}

int RecentLogEntries(const LogEntry** out, int max) {
    if (!g_logWritePos || g_logWritePos < g_logEntries || g_logWritePos >= g_logEntries + kLogEntrySlots)
        return 0;
    int n = 0;
    const LogEntry* p = g_logWritePos;
    while (n < max && n < kLogEntrySlots - 1) {
        p = p == g_logEntries ? g_logEntries + kLogEntrySlots - 1 : p - 1;
        if (p->unit == 0) break;
        if (out) out[n] = p;
        ++n;
    }
    return n;
}
